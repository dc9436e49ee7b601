// test_readerlib_usb_peer: loads libQuoril.so from the program folder (argument 1) as the program does, opens
// port 101 and prints "OPEN <result>"; then "close" closes it ("CLOSED"), and the end of input ends it.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: test_readerlib_usb_peer PROGRAM_FOLDER\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/libQuoril.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("ERR %s\n", dlerror());
        return 1;
    }
    using OpenCall = std::uint32_t (*)(std::uint8_t, std::uint32_t, std::uint32_t);
    using CloseCall = void (*)();
    const auto open = reinterpret_cast<OpenCall>(dlsym(library, "RwIF_Open"));
    const auto close = reinterpret_cast<CloseCall>(dlsym(library, "RwIF_Close"));
    std::printf("OPEN %08X\n", open(101, 0, 5000));
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (std::strncmp(line, "close", 5) == 0) {
            close();
            std::printf("CLOSED\n");
            std::fflush(stdout);
        }
    }
    dlclose(library);
    return 0;
}
