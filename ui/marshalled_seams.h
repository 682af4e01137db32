// What a worker is given in place of a window's own objects: each call is
// forwarded onto the window thread, where the window and its models live.
// Message boxes and questions wait for their answer; progress messages,
// status texts and tree changes are handed over without waiting (given a
// WindowCallBatch, in batches), in the order the worker made them.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/check_box_tree.h"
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
    thread_.Post([this, message, wParam, lParam] { target_.Send(message, wParam, lParam); });
  }

 private:
  sys::MessageTarget& target_;
  WindowThread& thread_;
};

// The preview scan's tree. The worker builds its own copy, which answers
// its questions (the new item, the child of a given text) at once; each
// change is then made to the window's tree on the window thread, with the
// worker's items translated to the window's.
class MarshalledFolderTree : public engine::FolderTree {
 public:
  MarshalledFolderTree(engine::FolderTree& tree, WindowThread& thread)
      : tree_(tree), thread_(thread) {}

  // Window thread, while no worker uses this tree: forgets both copies'
  // items, for a window tree that has been emptied.
  void Reset();

  Node InsertRoot(const std::string& text, int icon) override;
  Node InsertChild(Node parent, const std::string& text, int icon, std::uint32_t note_id,
                   bool first) override;
  Node FindChild(Node parent, const std::string& text) const override;
  void SetChecked(Node node, bool checked) override;
  void Expand(Node node) override;

 private:
  // Window thread: the window's item for one of the worker's, or 0.
  Node WindowItem(Node worker_item) const;

  engine::FolderTree& tree_;
  WindowThread& thread_;
  engine::CXHtmlTree worker_copy_;               // the worker's
  std::unordered_map<Node, Node> window_items_;  // the window thread's
};

class MarshalledStatusLine : public engine::StatusLine {
 public:
  MarshalledStatusLine(std::function<void(const std::string&)> set, WindowThread& thread)
      : set_(std::move(set)), thread_(thread) {}
  void SetStatus(const std::string& text) override {
    thread_.Post([this, text] { set_(text); });
  }

 private:
  std::function<void(const std::string&)> set_;
  WindowThread& thread_;
};

}  // namespace ui
