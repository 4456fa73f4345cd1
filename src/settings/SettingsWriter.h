#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "CIniFile.h"

struct SettingsWriteTiming {
  // How long one write waits for another process's lock.
  std::chrono::milliseconds patience = fileio::FolderLock::kPatience;
  // How long the worker waits before it tries a busy write again.
  std::chrono::milliseconds retryPause{2000};
};

// Why values did not reach the settings file.
enum class SettingsTrouble {
  // Another process kept the file or its lock past the patience.
  KeptByAnother,
  // The system refused the write (a program holding the file open, no right
  // to write it).
  Refused,
};

// The settings writes of the window, off its thread, so that another
// account keeping the settings folder's lock can never freeze it. Write
// queues a key's value and returns at once; a worker writes what waits, all
// keys in one replacement of the file. While another process keeps the lock
// the worker tries again every retryPause, and a newer value of a key takes
// the place of the one that waited: the file gets the last value. Values of
// a write the system refused go out again with the next change.
class SettingsWriter {
 public:
  // Told on the worker thread when a write did not reach the file; once,
  // until a write succeeds again.
  using NotSaved = std::function<void(SettingsTrouble)>;

  explicit SettingsWriter(std::string iniPath, NotSaved notSaved = {}, SettingsWriteTiming timing = {});
  // What still waits gets one more try, bounded by the patience.
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  void Write(const std::string& key, std::string value);
  void WriteInt(const std::string& key, std::int32_t value);

  // Waits until nothing waits to be written or is being written; false when
  // something still does after timeout.
  bool WaitUntilWritten(std::chrono::milliseconds timeout);

  const std::string& IniPath() const { return iniPath_; }

 private:
  void Work();

  const std::string iniPath_;
  const NotSaved notSaved_;
  const SettingsWriteTiming timing_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> waiting_;
  // Refused by the system; written with the next change.
  std::map<std::string, std::string> refused_;
  bool writing_ = false;
  bool stopping_ = false;
  bool troubleTold_ = false;
  std::chrono::steady_clock::time_point nextTry_{};
  // Last, so that it starts when everything it uses is ready.
  std::thread worker_;
};
