// What a worker is given in place of a window's own objects: each call is
// forwarded onto the window thread, where the window and its models live,
// and the worker waits for it (message boxes, the preview scan's tree and
// status line, progress messages).
#pragma once

#include <functional>
#include <string>

#include "engine/host.h"
#include "sys/message_target.h"
#include "sys/prompter.h"
#include "ui/window_thread.h"

namespace ui {

class MarshalledPrompter : public sys::Prompter {
 public:
  MarshalledPrompter(sys::Prompter& prompter, WindowThread& thread)
      : prompter_(prompter), thread_(thread) {}

  void ShowMessage(const std::string& text, const std::string& caption,
                   sys::PromptIcon icon) override {
    thread_.Call([&] { prompter_.ShowMessage(text, caption, icon); });
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    bool answer = false;
    thread_.Call([&] { answer = prompter_.AskYesNo(text, caption); });
    return answer;
  }

 private:
  sys::Prompter& prompter_;
  WindowThread& thread_;
};

class MarshalledTarget : public sys::MessageTarget {
 public:
  MarshalledTarget(sys::MessageTarget& target, WindowThread& thread)
      : target_(target), thread_(thread) {}
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    thread_.Call([&] { target_.Send(message, wParam, lParam); });
  }

 private:
  sys::MessageTarget& target_;
  WindowThread& thread_;
};

class MarshalledFolderTree : public engine::FolderTree {
 public:
  MarshalledFolderTree(engine::FolderTree& tree, WindowThread& thread)
      : tree_(tree), thread_(thread) {}

  Node InsertRoot(const std::string& text, int icon) override {
    Node node = 0;
    thread_.Call([&] { node = tree_.InsertRoot(text, icon); });
    return node;
  }
  Node InsertChild(Node parent, const std::string& text, int icon, std::uint32_t note_id,
                   bool first) override {
    Node node = 0;
    thread_.Call([&] { node = tree_.InsertChild(parent, text, icon, note_id, first); });
    return node;
  }
  Node FindChild(Node parent, const std::string& text) const override {
    Node node = 0;
    thread_.Call([&] { node = tree_.FindChild(parent, text); });
    return node;
  }
  void SetChecked(Node node, bool checked) override {
    thread_.Call([&] { tree_.SetChecked(node, checked); });
  }
  void Expand(Node node) override {
    thread_.Call([&] { tree_.Expand(node); });
  }

 private:
  engine::FolderTree& tree_;
  WindowThread& thread_;
};

class MarshalledStatusLine : public engine::StatusLine {
 public:
  MarshalledStatusLine(std::function<void(const std::string&)> set, WindowThread& thread)
      : set_(std::move(set)), thread_(thread) {}
  void SetStatus(const std::string& text) override {
    thread_.Call([&] { set_(text); });
  }

 private:
  std::function<void(const std::string&)> set_;
  WindowThread& thread_;
};

}  // namespace ui
