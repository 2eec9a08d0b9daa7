// The module-wide list of a link's service records, chained through their
// `next` field and owned by the list: a record created successfully is
// pushed at the head; records leave it when a user-made link is deleted
// (unlinked wherever they stand) and at shut-down (head first).
#pragma once

#include "frame/platform.h"
#include "services/link_record.h"
#include "services/snaplinks.h"

template <class Record>
class ServiceList {
 public:
  Record* head() const { return head_; }
  bool empty() const { return head_ == nullptr; }
  // The head record's host handle; 0 when the list is empty.
  uint32_t FirstServiceHandle() const { return head_ ? head_->serviceHandle : 0; }

  void Push(Record* record) {
    record->next = head_;
    head_ = record;
  }

  void Unlink(Record* record) {
    for (Record** link = &head_; *link != nullptr; link = &(*link)->next) {
      if (*link == record) {
        *link = record->next;
        record->next = nullptr;
        return;
      }
    }
  }

  int Count() const {
    int count = 0;
    for (Record* r = head_; r != nullptr; r = r->next) ++count;
    return count;
  }

  // Takes the head off and destroys it until the list is empty.
  void DestroyAll() {
    while (head_ != nullptr) {
      Record* record = head_;
      head_ = record->next;
      delete record;
    }
  }

  // Runs one creation in a new record and keeps it (created; or not created
  // when keepNotCreated), or destroys it. False when the initialisation must
  // stop: no record could be had, or the creation ended with an error.
  template <typename Create>
  bool CreateInto(Create create, bool keepNotCreated) {
    auto* record = new (std::nothrow) Record;
    if (record == nullptr) return false;
    int result = create(*record);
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

 private:
  Record* head_ = nullptr;
};

// SnapLink_Create for a module's list: the host is asked about the head
// service, when there is one.
template <class Record>
int AnnounceSnapLinkTo(const ServiceList<Record>& services, PendingSnapLink& pending,
                       const char* name) {
  return AnnounceSnapLink(pending, name, !services.empty(), services.FirstServiceHandle());
}
