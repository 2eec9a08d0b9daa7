/*
 * Diverts a module's MessageBoxA import to a static function, which finds its recorder through
 * `current` because the call carries no user data. The box is logged first, then answered from the
 * front of the queue.
 */
#include "tests/kit/message_box_recorder.h"

namespace testkit {
namespace {
MessageBoxRecorder* current = nullptr;
}

MessageBoxRecorder::MessageBoxRecorder(HMODULE module)
    : patch_(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(&Record)) {
  current = this;
}

MessageBoxRecorder::~MessageBoxRecorder() {
  // A later recorder may have taken the pointer over; its entry stays.
  if (current == this) current = nullptr;
}

int WINAPI MessageBoxRecorder::Record(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  MessageBoxRecorder* self = current;
  if (self == nullptr) return IDOK;
  self->boxes_.push_back({owner, text ? text : "", caption ? caption : "", style});
  if (self->answers_.empty()) return IDOK;
  int answer = self->answers_.front();
  self->answers_.pop_front();
  return answer;
}

}  // namespace testkit
