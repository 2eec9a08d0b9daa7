// The module-wide list of a link's service records, chained through their
// `next` field and owned by the list: a record created successfully is
// pushed at the head; records leave it when a user-made link is deleted
// (unlinked wherever they stand) and at shut-down (head first).
//
// A call out to the host can call the link back before it returns: a send
// waits in the OCR or in the start of its word processor, a poll asks
// whether a process runs, a box or a setup page is up. Meanwhile the host
// may delete the very link at work, or shut the whole link down. So every
// piece of work on a record holds it (Hold), and a record that leaves the
// list while held waits on a second chain, off the list, until its last
// piece of work has returned. A shut-down reaches the held records too: it
// gives back at once what they hold of the host (their host service and
// host memory; the host must see them go), marks them `linkEnded`, and
// leaves the records themselves to the work, which stops at the next point
// where it regains control.
#pragma once

#include "frame/platform.h"
#include "services/link_record.h"
#include "services/snaplinks.h"

template <class Record>
class ServiceList {
 public:
  // A record held in use for the guard's life; null holds nothing.
  class Held {
   public:
    Held(ServiceList& list, Record* record) : list_(list), record_(record) {
      if (record_ != nullptr) ++record_->inUse.callsInFlight;
    }
    ~Held() {
      if (record_ != nullptr) list_.Release(record_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Record* get() const { return record_; }
    Record* operator->() const { return record_; }
    Record& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }

   private:
    ServiceList& list_;
    Record* record_;
  };

  Record* head() const { return head_; }
  bool empty() const { return head_ == nullptr; }
  // The head record's host handle; 0 when the list is empty.
  uint32_t FirstServiceHandle() const { return head_ ? head_->serviceHandle : 0; }

  void Push(Record* record) {
    record->next = head_;
    head_ = record;
  }

  int Count() const {
    int count = 0;
    for (Record* r = head_; r != nullptr; r = r->next) ++count;
    return count;
  }

  // The record the host knows by this handle; null when none of the list.
  Record* FindByHandle(uint32_t serviceHandle) const {
    if (serviceHandle == 0) return nullptr;
    for (Record* r = head_; r != nullptr; r = r->next) {
      if (r->serviceHandle == serviceHandle) return r;
    }
    return nullptr;
  }

  // Holds the record (which the host handed to a handler) for the work on
  // it: a deletion or a shut-down meanwhile leaves it alive until then.
  Held Hold(Record* record) { return Held(*this, record); }

  // A deleted link's record leaves the list: destroyed now, or, while work
  // on it is in flight, when that work has returned.
  void Retire(Record* record) {
    const bool wasListed = Unlink(head_, record);
    if (record->inUse.callsInFlight == 0) {
      delete record;
      return;
    }
    if (record->inUse.deletionPending) return;  // already waiting
    record->inUse.deletionPending = true;
    if (wasListed) PushHeld(record);
  }

  // The link's shut-down: every record gives back what it holds of the
  // host, head first, and goes; one that work still holds is marked and
  // goes when that work has returned.
  void ShutDown() {
    static_assert(ServiceRecord<Record>);
    while (head_ != nullptr) {
      Record* record = head_;
      head_ = record->next;
      record->next = nullptr;
      record->ReleaseHostParts();
      if (record->inUse.callsInFlight == 0) {
        delete record;
      } else {
        MarkEnded(*record);
        PushHeld(record);
      }
    }
    for (Record* record = held_; record != nullptr; record = record->next) {
      record->ReleaseHostParts();
      MarkEnded(*record);
    }
  }

  // Runs one creation in a new record and keeps it (created; or not created
  // when keepNotCreated), or destroys it. False when the initialisation must
  // stop: no record could be had, the creation ended with an error, or the
  // link was shut down meanwhile (a creation may show a box). The record is
  // held while it is made, so that a shut-down reaches it.
  template <typename Create>
  bool CreateInto(Create create, bool keepNotCreated) {
    auto* record = new (std::nothrow) Record;
    if (record == nullptr) return false;
    PushHeld(record);
    ++record->inUse.callsInFlight;
    const int result = create(*record);
    --record->inUse.callsInFlight;
    Unlink(held_, record);
    if (record->inUse.linkEnded) {
      delete record;
      return false;
    }
    if (record->inUse.deletionPending) {
      // The user deleted the new link while it was being made.
      delete record;
      return true;
    }
    if (result == kCreated || (result == kNotCreated && keepNotCreated)) {
      Push(record);
      return true;
    }
    delete record;
    return result != kCreationError;
  }

  // The Any Word Processor service, pushed at the head; when its name is
  // taken it stays in the list without a host service. False when the
  // initialisation must stop.
  bool AddAnyWordProcessor() {
    return CreateInto([](Record& r) { return r.CreateAnyWordProcessor(); }, true);
  }

  // Visits the records in list order, each held for its visit. The record
  // after the one visited is held as well, since the visit may call out to
  // the host: when that one leaves the list meanwhile, the walk ends there
  // (its `next` no longer leads through the list).
  template <typename Visit>
  void ForEachHeld(Visit visit) {
    Record* record = head_;
    if (record == nullptr) return;
    ++record->inUse.callsInFlight;
    while (record != nullptr) {
      Record* following = record->next;
      if (following != nullptr) ++following->inUse.callsInFlight;
      if (!record->inUse.deletionPending) visit(*record);
      Release(record);
      if (following != nullptr && following->inUse.deletionPending) {
        Release(following);
        return;
      }
      record = following;
    }
  }

 private:
  static void MarkEnded(Record& record) {
    record.inUse.linkEnded = true;
    record.inUse.deletionPending = true;
  }

  static bool Unlink(Record*& chain, Record* record) {
    for (Record** link = &chain; *link != nullptr; link = &(*link)->next) {
      if (*link == record) {
        *link = record->next;
        record->next = nullptr;
        return true;
      }
    }
    return false;
  }

  void PushHeld(Record* record) {
    record->next = held_;
    held_ = record;
  }

  // The end of one piece of work on a record: the last one destroys a
  // record that has left the list meanwhile.
  void Release(Record* record) {
    if (--record->inUse.callsInFlight > 0 || !record->inUse.deletionPending) return;
    Unlink(held_, record);
    delete record;
  }

  Record* head_ = nullptr;
  // Records off the list that work still holds: deleted or shut down while
  // in use, or being created.
  Record* held_ = nullptr;
};

// SnapLink_Create for a module's list: the host is asked about the head
// service, when there is one.
template <class Record>
int AnnounceSnapLinkTo(const ServiceList<Record>& services, PendingSnapLink& pending,
                       const char* name) {
  return AnnounceSnapLink(pending, name, !services.empty(), services.FirstServiceHandle());
}
