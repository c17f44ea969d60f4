/* An outside client of the Lua module: a C program on the plain C build of Lua 5.1.
 * It runs the script given second with the library path given first and any further
 * arguments as its arguments; the script loads the library through package.loadlib.
 * When the state has closed it names each library that left the process with it
 * ("outside client: unloaded when the state closed: <path>"): the Lua unloads the
 * libraries of its C modules when it closes its state.
 * With "--second-state" first, it also makes a second state with the allocator the first
 * one's lua_getallocf answers once the script ran (as threading libraries make each lane's
 * state), closes the first state and runs a chunk in the second one that allocates and
 * collects ("outside client: the second state ran after the first one closed").
 * With "--on-thread" first, the state is made, runs the script and is closed on a thread of
 * its own, which ends before the program does (the first thread to open a module is the
 * engine's thread; a leak check at the end sees what its end left behind). With
 * "--closed-elsewhere" first, the script runs so too, but the state is closed on another thread
 * while the script's thread waits, and the script's thread then ends. Either prints "outside
 * client: the script's thread ended".
 * With "--main-ends-before-close" or "--main-ends-after-close" first, the script runs on the main
 * thread (so the engine's thread), which then ends alone with pthread_exit while another thread
 * goes on and closes the state, after the main thread's end or before it ("outside client: the
 * main thread ended before the state closed" or "... after ..."); the process ends with that
 * thread. With "--opened-by-the-host" first, the program loads the library itself (dlopen), opens
 * the module into the state with the opening that leaves a library unloadable
 * (QuenvarelLua::OpenModule) before the script runs, closes the state on another thread, unloads
 * the library (dlclose) and tells whether it stayed loaded ("outside client: the library stayed
 * loaded" or "... left the process").
 * Exit status 0 when it ran. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <lauxlib.h>
#include <link.h>
#include <lua.h>
#include <lualib.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The paths of the loaded libraries, at most MAX_LIBRARIES of them. */
#define MAX_LIBRARIES 256
struct Libraries {
  char* paths[MAX_LIBRARIES];
  int count;
};

static int AddLibrary(struct dl_phdr_info* info, size_t size, void* data) {
  struct Libraries* libraries = (struct Libraries*)data;
  (void)size;
  if (info->dlpi_name && info->dlpi_name[0] && libraries->count < MAX_LIBRARIES) {
    char* copy = strdup(info->dlpi_name);
    if (copy) libraries->paths[libraries->count++] = copy;
  }
  return 0;
}

static void FreeLibraries(struct Libraries* libraries) {
  int i;
  for (i = 0; i < libraries->count; ++i) free(libraries->paths[i]);
  libraries->count = 0;
}

/* A chunk that allocates and collects, run in the second state. */
static const char* const SECOND_CHUNK =
    "local t = {} for i = 1, 20000 do t[i] = { tostring(i) } end t = nil collectgarbage() "
    "print('outside client: the second state ran after the first one closed')";

/* Runs the script (argv[2]) with the library path and the further arguments; 0 when it ran. */
static int RunScript(lua_State* L, int argc, char** argv) {
  int i, failed = luaL_loadfile(L, argv[2]);
  if (!failed) {
    lua_pushstring(L, argv[1]);
    for (i = 3; i < argc; ++i) lua_pushstring(L, argv[i]);
    failed = lua_pcall(L, argc - 2, 0, 0);
  }
  if (failed) fprintf(stderr, "outside client: %s\n", lua_tostring(L, -1));
  return failed;
}

/* The run on a thread of its own ("--on-thread", "--closed-elsewhere"). */
struct ThreadRun {
  int argc;
  char** argv;
  int closeElsewhere;
  int failed;
};

static void* CloseState(void* data) {
  lua_close((lua_State*)data);
  return NULL;
}

static void* RunOnThread(void* data) {
  struct ThreadRun* run = (struct ThreadRun*)data;
  pthread_t closer;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  run->failed = RunScript(L, run->argc, run->argv);
  if (!run->closeElsewhere) {
    lua_close(L);
  } else if (pthread_create(&closer, NULL, CloseState, L) == 0) {
    pthread_join(closer, NULL);
  } else {
    fprintf(stderr, "outside client: no thread to close the state on\n");
    run->failed = 1;
    lua_close(L);
  }
  return NULL;
}

/* The main thread's end while the process goes on ("--main-ends-before-close", "--main-ends-after-close"):
 * the thread that outlives it closes the state after the main thread's end, or before it. */
struct MainEnds {
  lua_State* L;
  pthread_t main;
  int closeFirst;
  sem_t closed;
};

static void* OutliveMain(void* data) {
  struct MainEnds* run = (struct MainEnds*)data;
  if (run->closeFirst) {
    lua_close(run->L);
    sem_post(&run->closed);
  }
  pthread_join(run->main, NULL);
  if (!run->closeFirst) lua_close(run->L);
  printf("outside client: the main thread ended %s the state closed\n", run->closeFirst ? "after" : "before");
  fflush(stdout);
  return NULL;
}

static int MainEndsAlone(int argc, char** argv, int closeFirst) {
  static struct MainEnds run;
  pthread_t outliving;
  run.L = luaL_newstate();
  luaL_openlibs(run.L);
  if (RunScript(run.L, argc, argv)) return 1;
  run.main = pthread_self();
  run.closeFirst = closeFirst;
  if (sem_init(&run.closed, 0, 0) != 0 || pthread_create(&outliving, NULL, OutliveMain, &run) != 0) {
    fprintf(stderr, "outside client: no thread to outlive the main one\n");
    return 1;
  }
  if (closeFirst)
    while (sem_wait(&run.closed) != 0) {
    }
  fflush(stdout);
  pthread_exit(NULL);
}

/* The host's own opening of the module in a library it loads and unloads itself ("--opened-by-the-host"). */
static int OpenedByTheHost(int argc, char** argv) {
  pthread_t closer;
  lua_CFunction open;
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL), *still;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  open = library ? (lua_CFunction)dlsym(library, "_ZN12QuenvarelLua10OpenModuleEP9lua_State") : NULL;
  if (!open || lua_cpcall(L, open, NULL) != 0) {
    fprintf(stderr, "outside client: the host's opening: %s\n", library ? (open ? lua_tostring(L, -1) : "no opening") : dlerror());
    return 1;
  }
  lua_settop(L, 0);
  if (RunScript(L, argc, argv)) return 1;
  if (pthread_create(&closer, NULL, CloseState, L) != 0) {
    fprintf(stderr, "outside client: no thread to close the state on\n");
    return 1;
  }
  pthread_join(closer, NULL);
  dlclose(library);
  still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  printf("outside client: the library %s\n", still ? "stayed loaded" : "left the process");
  fflush(stdout);
  if (still) dlclose(still);
  return 0;
}

int main(int argc, char** argv) {
  lua_State* L;
  lua_State* second = NULL;
  int failed, i, j, secondState = 0, onThread = 0, closeElsewhere = 0, mainEnds = 0, closeFirst = 0, openedByHost = 0;
  struct Libraries before = {{0}, 0}, after = {{0}, 0};
  if (argc > 1 && strcmp(argv[1], "--second-state") == 0) {
    secondState = 1;
    --argc;
    ++argv;
  } else if (argc > 1 && (strcmp(argv[1], "--on-thread") == 0 || strcmp(argv[1], "--closed-elsewhere") == 0)) {
    onThread = 1;
    closeElsewhere = strcmp(argv[1], "--closed-elsewhere") == 0;
    --argc;
    ++argv;
  } else if (argc > 1 && (strcmp(argv[1], "--main-ends-before-close") == 0 || strcmp(argv[1], "--main-ends-after-close") == 0)) {
    mainEnds = 1;
    closeFirst = strcmp(argv[1], "--main-ends-after-close") == 0;
    --argc;
    ++argv;
  } else if (argc > 1 && strcmp(argv[1], "--opened-by-the-host") == 0) {
    openedByHost = 1;
    --argc;
    ++argv;
  }
  if (argc < 3) {
    fprintf(stderr,
            "usage: %s [--second-state | --on-thread | --closed-elsewhere | --main-ends-before-close | --main-ends-after-close | "
            "--opened-by-the-host] <libQuenvarel.so> <script.lua> [argument...]\n",
            argv[0]);
    return 2;
  }
  if (mainEnds) return MainEndsAlone(argc, argv, closeFirst);
  if (openedByHost) return OpenedByTheHost(argc, argv);
  if (onThread) {
    struct ThreadRun run;
    pthread_t thread;
    run.argc = argc;
    run.argv = argv;
    run.closeElsewhere = closeElsewhere;
    run.failed = 1;
    if (pthread_create(&thread, NULL, RunOnThread, &run) != 0) {
      fprintf(stderr, "outside client: no thread to run the script on\n");
      return 1;
    }
    pthread_join(thread, NULL);
    printf("outside client: the script's thread ended\n");
    fflush(stdout);
    return run.failed ? 1 : 0;
  }
  L = luaL_newstate();
  luaL_openlibs(L);
  failed = RunScript(L, argc, argv);
  if (secondState) {
    void* ud = NULL;
    lua_Alloc alloc = lua_getallocf(L, &ud);
    second = lua_newstate(alloc, ud);
    if (second) luaL_openlibs(second);
  }
  dl_iterate_phdr(AddLibrary, &before);
  lua_close(L);
  dl_iterate_phdr(AddLibrary, &after);
  if (second) {
    if (luaL_dostring(second, SECOND_CHUNK)) {
      fprintf(stderr, "outside client: the second state: %s\n", lua_tostring(second, -1));
      failed = 1;
    }
    lua_close(second);
  } else if (secondState) {
    fprintf(stderr, "outside client: no second state\n");
    failed = 1;
  }
  for (i = 0; i < before.count; ++i) {
    for (j = 0; j < after.count && strcmp(before.paths[i], after.paths[j]) != 0; ++j) {
    }
    if (j == after.count) printf("outside client: unloaded when the state closed: %s\n", before.paths[i]);
  }
  fflush(stdout);
  FreeLibraries(&before);
  FreeLibraries(&after);
  return failed ? 1 : 0;
}
