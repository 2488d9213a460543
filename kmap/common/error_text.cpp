#include "common/error_text.h"

#include <mutex>

namespace qlm {

namespace {
struct ErrorText {
    std::mutex lock;
    std::string text;
};

// Never destroyed: a failure reported while the process ends still has a place.
ErrorText& shared() {
    static ErrorText* instance = new ErrorText;
    return *instance;
}
}  // namespace

void setErrorText(std::string text) {
    ErrorText& e = shared();
    const std::lock_guard<std::mutex> guard(e.lock);
    e.text = std::move(text);
}

std::string errorText() {
    ErrorText& e = shared();
    const std::lock_guard<std::mutex> guard(e.lock);
    return e.text;
}

}  // namespace qlm
