// Guards the edit check of the send steps (send/file_time.h) in both built
// modules.
//
// An edit is never deleted: both modules decide whether the user changed a
// temporary file by its last-write time at full precision, its size and a
// hash of its content, at every sweep or poll and at shut-down; and a file
// that another process still holds is tried again later instead of given up.
// The word processors are simulated, so each edit below is made by the test
// itself, the way a word processor would leave the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "devkit/paths.h"
#include "frame/unique_handle.h"
#include "tests/kit/both_links.h"
#include "tests/kit/caller.h"
#include "tests/kit/case_tables.h"
#include "tests/kit/case_watchdog.h"
#include "tests/kit/import_hook.h"

namespace {

using testkit::Caller;
using testkit::CallerTrace;

// A guard that breaks fails its case within seconds instead of hanging.
[[maybe_unused]] const bool kWatched = testkit::WatchEveryCase(30);

using namespace bothlinks;
using testkit::PrintTo;

uint64_t LastWrite(HANDLE file) {
  FILETIME time{};
  GetFileTime(file, nullptr, nullptr, &time);
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void SetLastWrite(HANDLE file, uint64_t value) {
  FILETIME time{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  SetFileTime(file, nullptr, nullptr, &time);
}

// Rewrites the file as `edit` says; returns false when it could not.
bool Edit(const std::string& path, const std::function<void(HANDLE, uint64_t)>& edit) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  uint64_t before = LastWrite(file);
  edit(file, before);
  CloseHandle(file);
  return true;
}

void Overwrite(HANDLE file, const char* bytes) {
  DWORD written = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  WriteFile(file, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
}

constexpr uint64_t kTicksPerSecond = 10000000;

const struct EditCase {
  const char* name;
  bool kept;
  std::function<void(HANDLE, uint64_t)> edit;
} kEdits[] = {
    {"left alone", false, [](HANDLE, uint64_t) {}},
    {"saved within the same second, same size", true,
     [](HANDLE file, uint64_t before) {
       Overwrite(file, "X");
       uint64_t second = before - before % kTicksPerSecond;
       SetLastWrite(file, second + (before % kTicksPerSecond + 1) % kTicksPerSecond);
     }},
    {"only the size changed", true,
     [](HANDLE file, uint64_t before) {
       SetFilePointer(file, 0, nullptr, FILE_END);
       DWORD written = 0;
       WriteFile(file, "+", 1, &written, nullptr);
       SetLastWrite(file, before);
     }},
    {"content changed, size and time restored", true,
     [](HANDLE file, uint64_t before) {
       Overwrite(file, "Y");
       SetLastWrite(file, before);
     }},
};

// How the word processor's time ends: it ends and the next sweep or poll
// finds it, or the link shuts down while it still runs.
enum class End { kProcessEnds, kShutDown };

template <class Link>
class Edits : public Link {
 protected:
  std::string SendOne(Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    ItemRef item = NewImage();
    EXPECT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
    return OcrTargets().back();
  }
  void FinishWordProcessor(End end, Caller caller = Caller::current()) {
    CallerTrace trace(caller);
    if (end == End::kShutDown) {
      ASSERT_EQ(this->link_.Uninitialize(), 0);
      return;
    }
    ASSERT_TRUE(HostSim_EndProcess(ProcessAt(HostSim_GetProcessCount() - 1).processWord));
    this->link_.Notify(this->service_, kWatchNotification);
  }
};
TYPED_TEST_SUITE(Edits, BothLinks, LinkNames);

TYPED_TEST(Edits, AnEditedFileIsKeptWhenTheWordProcessorHasEnded) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    const std::string file = this->SendOne();
    ASSERT_TRUE(Edit(file, c.edit));
    ASSERT_NO_FATAL_FAILURE(this->FinishWordProcessor(End::kProcessEnds));
    EXPECT_EQ(PathExists(file), c.kept);
    DeleteFileA(file.c_str());
  }
}

// An edit, and how the word processor's time ends for it.
template <class Ending>
struct EditAndEnding {
  std::string name;
  const EditCase* edit;
  Ending ending;
};

// The forced finishes: the link shuts down, or (in profrelay, where a link
// owns its files) the user deletes the link, while its word processor still
// runs.
using ForcedFinishCase = EditAndEnding<bool>;  // true: the link is deleted

template <class Link>
std::vector<ForcedFinishCase> ForcedFinishCases() {
  std::vector<ForcedFinishCase> cases;
  for (const EditCase& c : kEdits) {
    for (bool byDeletion : {false, true}) {
      if (byDeletion && !Link::kDeletionFinishesFiles) continue;
      cases.push_back(
          {std::string(c.name) + (byDeletion ? ", link deleted" : ", shut down"), &c, byDeletion});
    }
  }
  return cases;
}

template <class Link>
class ForcedFinish : public Edits<Link>,
                     public ::testing::WithParamInterface<ForcedFinishCase> {
 protected:
  void KeepsAnEditedFile();
};

template <class Link>
void ForcedFinish<Link>::KeepsAnEditedFile() {
  const EditCase& c = *this->GetParam().edit;
  const bool byDeletion = this->GetParam().ending;
  const std::string file = this->SendOne();
  ASSERT_TRUE(Edit(file, c.edit));
  if (byDeletion) {
    this->link_.boxes().Answer(IDYES);
    this->link_.Notify(this->service_, kDeleteCommand);
  } else {
    ASSERT_EQ(this->link_.Uninitialize(), 0);
  }
  EXPECT_EQ(PathExists(file), c.kept);
  DeleteFileA(file.c_str());
}

BOTH_LINKS_TEST_P(Edits, ForcedFinish, KeepsAnEditedFile, ForcedFinishCases,
                  testkit::NameOfCase());

// --- edits saved while the send is still under way ---------------------------

// The word processor saves before the start has returned to the link: the
// link's stamp is the file as the OCR left it, not as it was by then.
using SavedWhileStartingCase = EditAndEnding<End>;

template <class Link>
std::vector<SavedWhileStartingCase> SavedWhileStartingCases() {
  std::vector<SavedWhileStartingCase> cases;
  for (const EditCase& c : kEdits) {
    for (End end : {End::kProcessEnds, End::kShutDown}) {
      cases.push_back(
          {std::string(c.name) + (end == End::kShutDown ? ", shut down" : ", ended"), &c, end});
    }
  }
  return cases;
}

template <class Link>
class EditSavedWhileTheWordProcessorStarts
    : public Edits<Link>,
      public ::testing::WithParamInterface<SavedWhileStartingCase> {
 protected:
  void IsKept();
};

template <class Link>
void EditSavedWhileTheWordProcessorStarts<Link>::IsKept() {
  const EditCase& c = *this->GetParam().edit;
  const End end = this->GetParam().ending;
  std::string file;
  std::function<void()> save = [&] {
    file = OcrTargets().back();
    ASSERT_TRUE(Edit(file, c.edit));
  };
  CallBackInside(kHostSimInStartProcess, save);
  ItemRef item = NewImage();
  ASSERT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
  ASSERT_FALSE(file.empty());
  ASSERT_NO_FATAL_FAILURE(this->FinishWordProcessor(end));
  EXPECT_EQ(PathExists(file), c.kept);
  DeleteFileA(file.c_str());
}

BOTH_LINKS_TEST_P(Edits, EditSavedWhileTheWordProcessorStarts, IsKept, SavedWhileStartingCases,
                  testkit::NameOfCase());

template <class Link>
std::vector<EditCase> EveryEdit() {
  return {std::begin(kEdits), std::end(kEdits)};
}

// Many word processors, started on a file, hand it to the copy already
// running and end at once. profrelay then asks the user to say when the
// work is done, and the user saves before answering; ocrrelay asks nothing,
// and the user saves before its next sweep.
template <class Link>
class WordProcessorThatHandsTheFileOn : public Edits<Link>,
                                        public ::testing::WithParamInterface<EditCase> {
 protected:
  using TypeParam = Link;
  void LosesNoEdit();
};

template <class Link>
void WordProcessorThatHandsTheFileOn<Link>::LosesNoEdit() {
  const EditCase& c = this->GetParam();
  for (End end : {End::kProcessEnds, End::kShutDown}) {
    SCOPED_TRACE(std::string(c.name) + (end == End::kShutDown ? ", shut down" : ", ended"));
    HostSim_SetProcessRunningAnswer(0, 0);
    bool saved = false;
    auto save = [&] {
      saved = true;
      ASSERT_TRUE(Edit(OcrTargets().back(), c.edit));
    };
    using BoxHook = testkit::ImportHook<int(HWND, LPCSTR, LPCSTR, UINT)>;
    BoxHook prompt(this->link_.module(), "user32.dll", "MessageBoxA",
                   [&](BoxHook::Function recorded, HWND owner, LPCSTR text, LPCSTR caption,
                       UINT style) {
                     if (strstr(text, "transferred your document") != nullptr) save();
                     return recorded(owner, text, caption, style);
                   });
    ItemRef item = NewImage();
    ASSERT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
    EXPECT_EQ(saved, TypeParam::kAsksWhenTheWorkIsDone);
    if (!saved) save();
    const std::string file = OcrTargets().back();
    ASSERT_NO_FATAL_FAILURE(this->FinishWordProcessor(end));
    EXPECT_EQ(PathExists(file), c.kept);
    DeleteFileA(file.c_str());
  }
}

BOTH_LINKS_TEST_P(Edits, WordProcessorThatHandsTheFileOn, LosesNoEdit, EveryEdit,
                  testkit::NameOfCase());

// No record can be made to watch the file. ocrrelay makes its record
// before it starts the word processor, so it stops there and the file, as
// the OCR left it, goes; profrelay makes it after the start, and keeps the
// file when the word processor changed it meanwhile.
template <class Link>
constexpr bool kStopsBeforeTheStart = Link::kResultWithoutWatchRecord != 0;

// Without a word processor, nothing saves an edit.
template <class Link>
std::vector<EditCase> EditsAWordProcessorCanMake() {
  std::vector<EditCase> cases;
  for (const EditCase& c : kEdits) {
    if (kStopsBeforeTheStart<Link> && c.kept) continue;  // no word processor to save anything
    cases.push_back(c);
  }
  return cases;
}

template <class Link>
class WithoutAWatchRecord : public Edits<Link>, public ::testing::WithParamInterface<EditCase> {
 protected:
  using TypeParam = Link;
  void OnlyAnUntouchedFileGoes();
};

template <class Link>
void WithoutAWatchRecord<Link>::OnlyAnUntouchedFileGoes() {
  const EditCase& c = this->GetParam();
  const bool stopsBeforeTheStart = kStopsBeforeTheStart<Link>;
  std::function<void()> save = [&] { ASSERT_TRUE(Edit(OcrTargets().back(), c.edit)); };
  CallBackInside(kHostSimInStartProcess, save);
  this->FailTheWatchRecord();
  ItemRef item = NewImage();
  EXPECT_EQ(this->link_.Send(this->service_, &item, 1), TypeParam::kResultWithoutWatchRecord);
  EXPECT_EQ(HostSim_GetProcessCount(), stopsBeforeTheStart ? 0u : 1u);
  const std::string file = OcrTargets().back();
  EXPECT_EQ(PathExists(file), c.kept);
  DeleteFileA(file.c_str());
}

BOTH_LINKS_TEST_P(Edits, WithoutAWatchRecord, OnlyAnUntouchedFileGoes, EditsAWordProcessorCanMake,
                  testkit::NameOfCase());

// --- a file another process still holds -------------------------------------

// A program that opens the file without sharing and holds it until released,
// as a single-instance editor does after the process the link started ended.
class FileHolder {
 public:
  explicit FileHolder(const std::string& file) {
    static int serial = 0;
    char event[64];
    snprintf(event, sizeof(event), "hold.%lu.%d", GetCurrentProcessId(), ++serial);
    const std::string name = event;
    go_.reset(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, (name + ".ready").c_str()));
    std::string command = "\"";
    command += devkit::BinPath("fixture_wordproc.exe");
    command += "\" ";
    command += name;
    command += " \"";
    command += file;
    command += "\" hold";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
      UniqueHandle thread(process.hThread);
      process_.reset(process.hProcess);
      holding_ = WaitForSingleObject(ready.get(), 20000) == WAIT_OBJECT_0;
    }
  }
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool holding() const { return holding_; }
  void Release() {
    if (!go_) return;
    SetEvent(go_.get());
    if (process_) WaitForSingleObject(process_.get(), 20000);
    process_.reset();
    go_.reset();
  }

 private:
  UniqueHandle go_;
  UniqueHandle process_;
  bool holding_ = false;
};

template <class Link>
class HeldFile : public Link {};
TYPED_TEST_SUITE(HeldFile, BothLinks, LinkNames);

// The first process ended at once, another still holds the file: later
// sweeps try again until the file can go.
TYPED_TEST(HeldFile, IsTriedAgainUntilItCanBeDeleted) {
  ItemRef item = NewImage();
  ASSERT_EQ(this->link_.Send(this->service_, &item, 1), 0u);
  const std::string file = OcrTargets().back();
  FileHolder holder(file);
  ASSERT_TRUE(holder.holding());
  ASSERT_TRUE(HostSim_EndProcess(ProcessAt(0).processWord));
  for (int sweep = 0; sweep < 3; ++sweep) this->link_.Notify(this->service_, kWatchNotification);
  EXPECT_TRUE(PathExists(file));
  holder.Release();
  this->link_.Notify(this->service_, kWatchNotification);
  EXPECT_FALSE(PathExists(file));
}

}  // namespace
