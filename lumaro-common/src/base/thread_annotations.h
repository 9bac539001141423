// Lock annotations for clang's -Wthread-safety analysis (the native-clang
// build turns it on). With clang they name which lock guards which data and
// which calls take or need a lock, so a missing lock is a compile error; with
// gcc and mingw-w64 they expand to nothing.
//
// Header only, no state; usable from any thread and any build.
#pragma once

#if defined(__clang__)
#define LUMARO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define LUMARO_THREAD_ATTRIBUTE(x)
#endif

// On a class: objects of it are locks ("capabilities").
#define CAPABILITY(name) LUMARO_THREAD_ATTRIBUTE(capability(name))
// On a class: an RAII object that holds a lock from construction to destruction.
#define SCOPED_CAPABILITY LUMARO_THREAD_ATTRIBUTE(scoped_lockable)
// On a data member: reading or writing it needs the named lock.
#define GUARDED_BY(lock) LUMARO_THREAD_ATTRIBUTE(guarded_by(lock))
// On a pointer member: what it points to needs the named lock.
#define PT_GUARDED_BY(lock) LUMARO_THREAD_ATTRIBUTE(pt_guarded_by(lock))
// On a function: callers must already hold the named locks.
#define REQUIRES(...) LUMARO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// On a function: callers must not hold the named locks (it takes them itself).
#define EXCLUDES(...) LUMARO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// On a function: it takes the lock (no argument: `this`, or for a scoped lock
// the lock it was given) and returns with it held.
#define ACQUIRE(...) LUMARO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// On a function: it gives the lock back.
#define RELEASE(...) LUMARO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// On a function: it returns a reference to the named lock.
#define RETURN_CAPABILITY(lock) LUMARO_THREAD_ATTRIBUTE(lock_returned(lock))
// On a function the analysis cannot follow; say why next to each use.
#define NO_THREAD_SAFETY_ANALYSIS LUMARO_THREAD_ATTRIBUTE(no_thread_safety_analysis)
