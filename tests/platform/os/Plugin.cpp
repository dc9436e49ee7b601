// A shared object for the DynamicLibrary tests.
extern "C" __attribute__((visibility("default"))) int quilmar_plugin_twice(int v) {
    return 2 * v;
}
