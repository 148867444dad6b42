// service: the local stand-in of the service's servers. Prints the ports it listens on, one
// line each ("http N", "main N", "second N"), and runs until SIGINT or SIGTERM, pushing
// the rooms' play times, the clients' quote subscriptions and news flashes meanwhile.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace {

void usage() {
    std::cerr << "usage: service [--http-port N] [--main-port N] [--second-port N]"
                 " [--audio-port N] [--data DIR] [--quiet]\n"
                 "  a port of 0 (the default) takes a free port\n";
}

bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    service::Service::Options options;
    options.log = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int* port = arg == "--http-port"     ? &options.httpPort
                    : arg == "--main-port"   ? &options.mainPort
                    : arg == "--second-port" ? &options.secondPort
                    : arg == "--audio-port"  ? &options.audioPort
                                             : nullptr;
        if (port && hasValue) {
            if (!parsePort(argv[++i], *port)) {
                std::cerr << "service: bad port " << argv[i] << "\n";
                return 2;
            }
        } else if (arg == "--data" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--quiet") {
            options.log = false;
        } else {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    // A client that goes away mid-write must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Every thread inherits the blocked signals; the main thread waits for them below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    service::Service svc;
    if (auto status = svc.start(options); !status.ok()) {
        std::cerr << "service: " << status.error() << "\n";
        return 1;
    }
    const auto ports = svc.ports();
    std::cout << "http " << ports.http << "\nmain " << ports.main << "\nsecond " << ports.second
              << std::endl;

    // Each second the rooms on air push their play time; quote subscriptions are pushed every
    // 2 s, a news flash every 20 s and a robot's call every 30 s, until a signal.
    const timespec every{1, 0};
    for (long tick = 1;; ++tick) {
        if (sigtimedwait(&signals, nullptr, &every) > 0) break;
        (void)service::pushPlayTimes(svc);
        if (tick % 2 != 0) continue;
        const long round = tick / 2;
        (void)service::pushQuoteRound(svc);
        if (round % 10 == 0) (void)service::pushNewsFlash(svc);
        if (round % 15 == 0) (void)service::pushCallPiece(svc);
    }
    svc.stop();
    return 0;
}
