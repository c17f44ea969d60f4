// A shared object without the plug-in entry (the error path of plug-in loading).
extern "C" __attribute__((visibility("default"))) int NotAPluginEntry() { return 1; }
