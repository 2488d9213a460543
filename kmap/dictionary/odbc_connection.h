// An ODBC connection and its prepared statements, the dictionary's only way to
// the database. Words reach SQL only as bound parameters, never as SQL text.
//
// Only the plain (not ...A) ODBC entry points are called: Wine's odbc32
// implements those, and its ...A ones abort the process.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qlm::odbc {

// The first diagnostic record of a failed call.
struct Diagnostic {
    std::string state;  // SQLSTATE, five characters
    int32_t nativeError = 0;
    std::string text;
};

// An equal row exists already. Drivers disagree: 23000 (standard), HY000 with
// native error 19 (SQLite's SQLITE_CONSTRAINT), 23505 (PostgreSQL).
bool isDuplicate(const Diagnostic& diagnostic);

enum class Backend { SQLite, PostgreSQL, Other };

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens through SQLDriverConnect; false with lastError() set.
    bool open(const std::string& connectString);
    void close();
    bool isOpen() const { return dbc_ != nullptr; }
    Backend backend() const { return backend_; }

    // Runs fixed SQL (schema statements); never SQL built from data.
    bool execute(const std::string& sql);
    bool setAutocommit(bool on);
    bool commit();
    bool rollback();

    const Diagnostic& lastError() const { return error_; }
    void* handle() const { return dbc_; }

private:
    bool endTransaction(bool commitIt);
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    Backend backend_ = Backend::Other;
    Diagnostic error_;
};

// A statement prepared once and executed with parameters bound by position.
class Statement {
public:
    explicit Statement(Connection& connection) : connection_(connection) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepare(const std::string& sql);
    // Parameters are 1-based; the values are copied and held until the next bind.
    void bindText(int position, const std::string& text);
    void bindInteger(int position, int32_t value);
    bool execute();
    // Rows changed by the last execute; -1 when the driver cannot tell.
    long long rowCount();
    // Moves to the next row of the result: true on a row, false at the end or
    // on an error (lastError().state is then set).
    bool fetch();
    // Columns of the current row (1-based); empty for NULL or on error.
    std::optional<std::string> text(int column);
    std::optional<int32_t> integer(int column);
    void closeCursor();

    const Diagnostic& lastError() const { return error_; }

private:
    static constexpr int kMaxParameters = 4;
    struct Parameter {
        bool used = false;
        bool isText = false;
        std::string text;
        int32_t integer = 0;
    };
    bool failed(const char* what);
    Connection& connection_;
    void* stmt_ = nullptr;
    std::array<Parameter, kMaxParameters> parameters_{};
    Diagnostic error_;
};

}  // namespace qlm::odbc
