// Test fixture that gives each test a fresh process: its own temporary
// directory (where the summary file goes), an empty settings store, no
// catalogue, no loaded keymaps, no dictionary connection, no error text, and a
// recorder in place of message boxes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/user_messages.h"

namespace qlm::test {

class FreshProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh directory for this test; ends with the platform's separator.
    std::string dir(const std::string& name);
    std::string path(const std::string& relative) const;  // below the test's root

    // Messages shown since the test began (and web pages opened, caption "open").
    std::vector<platform::UserMessage> messages;
    // What the recorder answers to a Yes/No question.
    platform::MessageAnswer answerToQuestions = platform::MessageAnswer::Yes;

    // Texts of the recorded messages, for readable failures.
    std::vector<std::string> messageTexts() const;

    std::filesystem::path root;
};

// Whole file as bytes; writing bytes to a file.
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace qlm::test
