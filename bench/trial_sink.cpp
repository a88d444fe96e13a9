// The sink and the delaying relay of the SMTP benchmarks as a program of
// their own, for trying a broadcast in the real program by hand:
// trial_sink RECORD ONE-WAY-MS prints the sink's and the relay's ports,
// appends each recipient of every message taken to RECORD, and stops when
// its standard input closes.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/smtp_sink.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: trial_sink RECORD ONE-WAY-MS\n");
        return 2;
    }
    kestrom::bench::SmtpSink sink(argv[1]);
    kestrom::bench::DelayRelay relay(
        sink.port(), std::chrono::microseconds(static_cast<long>(std::atof(argv[2]) * 1000)));
    if (sink.port() == 0 || relay.port() == 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    std::printf("sink %u relay %u\n", sink.port(), relay.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    const auto c = sink.counts();
    std::printf("connections %ld transactions %ld recipients %ld\n", c.connections, c.transactions,
                c.recipients);
    return 0;
}
