// User-made links (SnapLinks): the host announces a new definition by name
// through SnapLink_Create, and the link creates it at the next notification;
// the user deletes one through its menu command, after a question.
#pragma once

#include "frame/platform.h"
#include "services/link_record.h"

// The name announced last and not yet created. A name that does not fit
// the buffer size the module gives it is refused and leaves a pending name as it
// was: a cut name would create another link.
class PendingSnapLink {
 public:
  static constexpr size_t kMaxSize = 260;
  // size: the bytes of a name, terminator included (at most kMaxSize).
  explicit constexpr PendingSnapLink(size_t size) : size_(size < kMaxSize ? size : kMaxSize) {}

  // false for a null name or one that does not fit.
  bool Take(const char* name);
  // Takes the pending state off; the name stays readable.
  void Clear() { pending_ = false; }
  void Forget();
  bool pending() const { return pending_; }
  const char* name() const { return name_; }

 private:
  size_t size_;
  bool pending_ = false;
  char name_[kMaxSize] = {};
};

// Asks the user whether to delete the link named linkName; true on Yes.
// Owned by the host's main window, No the default.
bool ConfirmSnapLinkDeletion(const char* linkName);

// Announces a SnapLink: the name becomes pending and, when there is a
// service to ask about, the host is asked for a notification, in which the
// link creates it. 1 when the name was taken, 0 when it was refused.
int AnnounceSnapLink(PendingSnapLink& pending, const char* name, bool haveService,
                     uint32_t serviceToNotify);

// The user's answer to the question whether to delete a user-made link.
// The question box lets the host call the link back; a second delete
// command for the same service meanwhile, or one for a service already
// deleted, asks nothing and deletes nothing.
// A shut-down while the question is up leaves nothing to delete: the
// answer then changes nothing.
template <LinkServiceRecord Record>
bool AskToDelete(Record& record) {
  if (record.inUse.deletionPending || record.inUse.deletionAsked) return false;
  record.inUse.deletionAsked = true;
  const bool yes = ConfirmSnapLinkDeletion(record.linkName.c_str());
  record.inUse.deletionAsked = false;
  return yes && !record.inUse.linkEnded;
}
