/* A disk that fills up, for the tests: preloaded into pennaroy-headless
 * (LD_PRELOAD), it makes writes and flushes to regular files fail with ENOSPC
 * from the N-th one on, as a full copy-on-write file system or a failing disk
 * does from some point on. Pipes and terminals are left alone, so the host
 * still answers on its standard output.
 *
 * PENNAROY_TEST_WRITE_FAULTS names a control folder. Nothing fails until the
 * file `arm` appears in it; the first write after that reads N from it and
 * counts as the first. When the file `room` appears in the folder, the disk
 * has room again: nothing fails from then on (the host that met the full disk
 * goes on running, as a user's session does). At exit the number of writes
 * counted since arming is written to `count` in the folder (a run with a
 * large N measures a command).
 *
 * A power cut or a kill at a chosen step instead: when `arm` reads "N kill",
 * the process kills itself (SIGKILL) at the N-th call counted, and then
 * every fsync and fdatasync counts too, of folders as well as files, so that
 * a sweep can stop a command at each of its writes and each of its syncs.
 *
 * A flush that does not fail returns at once without waiting for the disk:
 * the tests end their hosts normally, so the page cache holds everything, and
 * a sweep starts a host for every write of a command.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long fail_from = 0; /* 0 while not armed */
static int kill_mode = 0;
static long counted = 0;
static int room_again = 0;

typedef ssize_t (*write_fn)(int, const void*, size_t);

static void* next_symbol(const char* name) { return dlsym(RTLD_NEXT, name); }

static int is_regular_file(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static void control_path(char* out, size_t size, const char* name) {
  const char* dir = getenv("PENNAROY_TEST_WRITE_FAULTS");
  snprintf(out, size, "%s/%s", dir == NULL ? "" : dir, name);
}

/* Counts one write to a regular file (or, when killing, any flush); answers
 * whether it must fail. */
static int must_fail(int fd, int is_flush) {
  int regular = is_regular_file(fd);
  if (!regular && !is_flush) return 0;
  long from = __atomic_load_n(&fail_from, __ATOMIC_SEQ_CST);
  if (from == 0) {
    if (getenv("PENNAROY_TEST_WRITE_FAULTS") == NULL) return 0;
    char path[4096];
    control_path(path, sizeof path, "arm");
    int arm = open(path, O_RDONLY | O_CLOEXEC);
    if (arm < 0) return 0;
    char text[32] = {0};
    ssize_t n = read(arm, text, sizeof text - 1);
    close(arm);
    char* rest = NULL;
    from = n > 0 ? strtol(text, &rest, 10) : 0;
    if (from <= 0) return 0;
    if (rest != NULL && strstr(rest, "kill") != NULL) {
      __atomic_store_n(&kill_mode, 1, __ATOMIC_SEQ_CST);
    }
    __atomic_store_n(&fail_from, from, __ATOMIC_SEQ_CST);
  }
  int killing = __atomic_load_n(&kill_mode, __ATOMIC_SEQ_CST);
  if (!regular && !killing) return 0;
  long count = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
  if (killing) {
    if (count == from) {
      kill(getpid(), SIGKILL);
      pause();
    }
    return 0;
  }
  if (count < from) return 0;
  /* Looked for only once the disk is full: one access() per failing call. */
  if (__atomic_load_n(&room_again, __ATOMIC_SEQ_CST)) return 0;
  char room[4096];
  control_path(room, sizeof room, "room");
  if (access(room, F_OK) == 0) {
    __atomic_store_n(&room_again, 1, __ATOMIC_SEQ_CST);
    return 0;
  }
  return 1;
}

#define FAIL_OR_PASS(fd, type, name, params, args)          \
  type name params {                                         \
    static type(*real) params = NULL;                        \
    if (real == NULL) real = (type(*) params)next_symbol(#name); \
    if (must_fail(fd, 0)) {                                  \
      errno = ENOSPC;                                        \
      return -1;                                             \
    }                                                        \
    return real args;                                        \
  }

FAIL_OR_PASS(fd, ssize_t, write, (int fd, const void* buf, size_t n), (fd, buf, n))
FAIL_OR_PASS(fd, ssize_t, pwrite, (int fd, const void* buf, size_t n, off_t at), (fd, buf, n, at))
FAIL_OR_PASS(fd, ssize_t, pwrite64, (int fd, const void* buf, size_t n, off64_t at),
             (fd, buf, n, at))
FAIL_OR_PASS(fd, ssize_t, writev, (int fd, const struct iovec* v, int n), (fd, v, n))
FAIL_OR_PASS(fd, ssize_t, pwritev, (int fd, const struct iovec* v, int n, off_t at),
             (fd, v, n, at))
int fsync(int fd) {
  if (must_fail(fd, 1)) {
    errno = ENOSPC;
    return -1;
  }
  return 0;
}

int fdatasync(int fd) { return fsync(fd); }
FAIL_OR_PASS(fd, int, fallocate, (int fd, int mode, off_t at, off_t len), (fd, mode, at, len))

__attribute__((destructor)) static void report_count(void) {
  if (getenv("PENNAROY_TEST_WRITE_FAULTS") == NULL) return;
  char path[4096];
  control_path(path, sizeof path, "count");
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char text[32];
  int n = snprintf(text, sizeof text, "%ld\n", __atomic_load_n(&counted, __ATOMIC_SEQ_CST));
  write_fn real = (write_fn)next_symbol("write");
  if (real != NULL && n > 0) (void)real(fd, text, (size_t)n);
  close(fd);
}
