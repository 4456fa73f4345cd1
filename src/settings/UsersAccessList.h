#pragma once

#include <windows.h>

#include <memory>

struct LocalRelease {
  void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalRelease>;
using AccessList = std::unique_ptr<ACL, LocalRelease>;

// The access list oldList (null: an empty one) plus one entry that grants
// the built-in group of all local users (S-1-5-32-545) full access,
// inherited by sub-folders and files. Null when it cannot be built.
AccessList AccessListOpenToAllUsers(const ACL* oldList);
