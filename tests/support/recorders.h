// Test stand-ins for the windows and the run log: they record what a job
// or a writer sends them.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_writer.h"
#include "sys/event_sink.h"
#include "sys/message_target.h"
#include "sys/prompter.h"

namespace testing_support {

struct SentMessage {
  unsigned message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  bool operator==(const SentMessage&) const = default;
};

class RecordingTarget : public sys::MessageTarget {
 public:
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back({message, wParam, lParam});
  }
  std::vector<SentMessage> Only(unsigned message) const {
    std::vector<SentMessage> out;
    for (const auto& m : sent)
      if (m.message == message) out.push_back(m);
    return out;
  }
  mutable std::mutex mutex;
  std::vector<SentMessage> sent;
};

class RecordingSink : public sys::EventSink {
 public:
  void AddEvent(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    rows.push_back(text);
  }
  std::mutex mutex;
  std::vector<std::string> rows;
};

// Records the run-log text, the events and the counted warnings and errors.
class RecordingLog : public app::LogWriter {
 public:
  void Write(std::string_view text) override { Text += text; }
  void AddEvent(const std::string& text) override { Events.push_back(text); }
  void CountWarning() override { ++Warnings; }
  void CountError() override {
    ++Errors;
    TextAtLastError = Text;
  }
  void Clear() {
    Text.clear();
    TextAtLastError.clear();
    Events.clear();
    Warnings = Errors = 0;
  }

  std::string Text;
  // The text written before the last error was counted: a problems row
  // draws on it.
  std::string TextAtLastError;
  std::vector<std::string> Events;
  int Warnings = 0;
  int Errors = 0;
};

// Shows nothing; records each message and answers Yes/No from a script
// (Yes when the script is empty).
class ScriptedPrompter : public sys::Prompter {
 public:
  void ShowMessage(const std::string& text, const std::string&, sys::PromptIcon) override {
    messages.push_back(text);
  }
  bool AskYesNo(const std::string& text, const std::string&) override {
    questions.push_back(text);
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
};

}  // namespace testing_support
