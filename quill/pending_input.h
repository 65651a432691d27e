// What the display update asks of the keyboard: keys typed ahead will
// change the screen again, so the update stops early, and a playing macro
// shows nothing until it ends.
#pragma once

namespace quill {

class PendingInput {
 public:
  virtual bool type_ahead() = 0;
  virtual bool playing_macro() const = 0;

 protected:
  ~PendingInput() = default;
};

}  // namespace quill
