#include "SettingsWriter.h"

#include <utility>
#include <vector>

SettingsWriter::SettingsWriter(std::string iniPath, KeptFromFile keptFromFile, SettingsWriteTiming timing)
    : iniPath_(std::move(iniPath)),
      keptFromFile_(std::move(keptFromFile)),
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
  return changed_.wait_for(lock, timeout, [this] { return waiting_.empty() && !writing_; });
}

void SettingsWriter::Work() {
  CIniFile ini;
  ini.SetFileName(iniPath_);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait_until(lock, nextTry_, [this] { return stopping_ || waiting_.empty(); });
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) {
      return;
    }
    const bool last = stopping_;
    std::vector<std::pair<std::string, std::string>> values(waiting_.begin(), waiting_.end());
    waiting_.clear();
    writing_ = true;
    lock.unlock();
    const IniWrite result = ini.WriteValues(values, timing_.patience);
    lock.lock();
    writing_ = false;
    bool tell = false;
    if (result == IniWrite::Busy) {
      for (auto& [key, value] : values) {
        waiting_.try_emplace(key, std::move(value));
      }
      tell = !keptFromFileTold_;
      keptFromFileTold_ = true;
      nextTry_ = std::chrono::steady_clock::now() + timing_.retryPause;
    } else if (result == IniWrite::Written) {
      keptFromFileTold_ = false;
    }
    if (last) {
      waiting_.clear();
    }
    changed_.notify_all();
    if (tell && keptFromFile_) {
      lock.unlock();
      keptFromFile_();
      lock.lock();
    }
  }
}
