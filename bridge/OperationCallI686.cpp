#include <algorithm>
#include <array>

#include "OperationCall.h"

// kvr_call_restoring_stack(function, words, count, stackLeft): pushes the
// count words (last first) on a 16-byte aligned stack, calls function, writes
// to *stackLeft how many bytes of arguments the callee left on the stack (0
// after __stdcall, 4 * count after __cdecl), and restores the stack pointer
// from %esi, saved before the call, whatever the callee did to it.
extern "C" std::int32_t kvr_call_restoring_stack(LibraryFunction function, const std::uint32_t* words,
                                                 std::uint32_t count, std::int32_t* stackLeft);

asm(R"(
    .text
    .globl _kvr_call_restoring_stack
_kvr_call_restoring_stack:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 12(%ebp), %ebx
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    movl %esp, %edi
    subl %eax, %edi
    andl $-16, %edi
    addl %eax, %edi
    movl %edi, %esp
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%ebx,%ecx,4)
    jmp 1b
2:
    call *8(%ebp)
    movl %edi, %ecx
    subl %esp, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    movl %esi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

CallOutcome CallLibrary(LibraryFunction function, std::span<const std::uintptr_t> words) {
  using bridge_protocol::Convention;
  std::array<std::uint32_t, 3> pushed{};
  const auto count = static_cast<std::uint32_t>(std::min(words.size(), pushed.size()));
  for (std::uint32_t i = 0; i < count; ++i) {
    pushed[i] = static_cast<std::uint32_t>(words[i]);
  }
  std::int32_t stackLeft = 0;
  CallOutcome outcome;
  outcome.result = kvr_call_restoring_stack(function, pushed.data(), count, &stackLeft);
  if (count == 0) {
    outcome.convention = Convention::kNotShown;
  } else if (stackLeft == 0) {
    outcome.convention = Convention::kStdcall;
  } else if (stackLeft == static_cast<std::int32_t>(4 * count)) {
    outcome.convention = Convention::kCdecl;
  } else {
    outcome.convention = Convention::kOther;
  }
  return outcome;
}
