#pragma once
// Crash points for the audit trail's crash tests. In the normal build they
// compile to nothing. The crash-test driver compiles the audit sources with
// PENNAROY_AUDIT_FAULT_POINTS defined; PENNAROY_CRASH_AT=<point>:<n> then kills
// the process (SIGKILL) the n-th time it reaches <point>.
#ifdef PENNAROY_AUDIT_FAULT_POINTS
namespace pennaroy {
void audit_fault_point(const char* name);
}  // namespace pennaroy
#define PENNAROY_FAULT_POINT(name) ::pennaroy::audit_fault_point(name)
#else
#define PENNAROY_FAULT_POINT(name) ((void)0)
#endif
