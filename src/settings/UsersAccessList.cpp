// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include "UsersAccessList.h"

namespace {

// A SID from AllocateAndInitializeSid must go back through FreeSid, so LocalRelease cannot serve
// here.
struct SidRelease {
  void operator()(PSID sid) const { FreeSid(sid); }
};
using Sid = std::unique_ptr<std::remove_pointer_t<PSID>, SidRelease>;

Sid UsersGroup() {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0,
                                0, 0, 0, &sid)) {
    return nullptr;
  }
  return Sid(sid);
}

}  // namespace

// SetEntriesInAclW builds a new list and leaves oldList unchanged, which is why the const_cast
// below does no harm. The entry merely points to the SID, so users has to outlive that call. The
// new list comes from LocalAlloc, matching the LocalFree of AccessList.
AccessList AccessListOpenToAllUsers(const ACL* oldList) {
  const Sid users = UsersGroup();
  if (!users) {
    return nullptr;
  }
  EXPLICIT_ACCESSW entry{};
  entry.grfAccessPermissions = GENERIC_ALL;
  entry.grfAccessMode = GRANT_ACCESS;
  entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
  entry.Trustee.ptstrName = static_cast<LPWSTR>(users.get());
  PACL newList = nullptr;
  if (SetEntriesInAclW(1, &entry, const_cast<ACL*>(oldList), &newList) != ERROR_SUCCESS) {
    return nullptr;
  }
  return AccessList(newList);
}
