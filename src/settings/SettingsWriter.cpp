/*
 * Moves settings writes to one worker thread. Write puts values in waiting_; Work takes them out
 * under the mutex, writes them with the mutex released, and puts them back in waiting_ when busy
 * or in refused_ when refused. One condition variable serves both the worker and WaitUntilWritten.
 */
#include "SettingsWriter.h"

#include <optional>
#include <utility>
#include <vector>

SettingsWriter::SettingsWriter(std::string iniPath, NotSaved notSaved, SettingsWriteTiming timing)
    : iniPath_(std::move(iniPath)),
      notSaved_(std::move(notSaved)),
      timing_(timing),
      worker_([this] { Work(); }) {}

SettingsWriter::~SettingsWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SettingsWriter::Write(const std::string& key, std::string value) {
  {
    const std::lock_guard lock(mutex_);
    waiting_[key] = std::move(value);
  }
  changed_.notify_all();
}

void SettingsWriter::WriteInt(const std::string& key, std::int32_t value) {
  Write(key, std::to_string(value));
}

bool SettingsWriter::WaitUntilWritten(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Refused values do not count as waiting, so true does not prove that the file has them.
  return changed_.wait_for(lock, timeout, [this] { return waiting_.empty() && !writing_; });
}

void SettingsWriter::Work() {
  CIniFile ini;
  ini.SetFileName(iniPath_);
  std::unique_lock lock(mutex_);
  for (;;) {
    // After a busy write this holds until nextTry_; a new Write does not cut it short, but
    // stopping does.
    changed_.wait_until(lock, nextTry_, [this] { return stopping_ || waiting_.empty(); });
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    // Reached with both maps empty only when stopping.
    if (waiting_.empty() && refused_.empty()) {
      return;
    }
    const bool last = stopping_;
    std::map<std::string, std::string> values = std::move(refused_);
    refused_.clear();
    for (auto& [key, value] : waiting_) {
      // Newer values overwrite refused ones of the same key.
      values[key] = std::move(value);
    }
    waiting_.clear();
    writing_ = true;
    lock.unlock();
    const IniWrite result = ini.WriteValues(
        std::vector<std::pair<std::string, std::string>>(values.begin(), values.end()), timing_.patience);
    lock.lock();
    writing_ = false;
    std::optional<SettingsTrouble> trouble;
    if (result == IniWrite::Busy) {
      for (auto& [key, value] : values) {
        // try_emplace keeps a value queued during the write: if "a" was busy and "b" came
        // meanwhile, "b" stays.
        waiting_.try_emplace(key, std::move(value));
      }
      trouble = SettingsTrouble::KeptByAnother;
      nextTry_ = std::chrono::steady_clock::now() + timing_.retryPause;
    } else if (result == IniWrite::Refused) {
      refused_ = std::move(values);
      trouble = SettingsTrouble::Refused;
    } else {
      troubleTold_ = false;
    }
    // On the last round, what failed is dropped and NotSaved is not called.
    if (last) {
      waiting_.clear();
      refused_.clear();
      changed_.notify_all();
      return;
    }
    const bool tell = trouble && !troubleTold_;
    troubleTold_ = troubleTold_ || trouble.has_value();
    changed_.notify_all();
    if (tell && notSaved_) {
      // Unlocked, so that the callback may call Write without a deadlock.
      lock.unlock();
      notSaved_(*trouble);
      lock.lock();
    }
  }
}
