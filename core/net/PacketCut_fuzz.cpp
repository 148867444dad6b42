// Fuzzes the packet cutter of both links: the input is split into reads (the first
// byte picks the read size) and every packet is cut as it becomes whole.
#include <cstddef>
#include <cstdint>

#include "core/net/UtilsPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t readSize = size_t(data[0]) + 1;
    for (Utils::LinkRules rules : {Utils::LinkRules::Main, Utils::LinkRules::Second}) {
        ReceiveBuffer buffer;
        for (size_t at = 1; at < size; at += readSize) {
            const size_t n = at + readSize <= size ? readSize : size - at;
            buffer.append(data + at, n);
            for (;;) {
                Utils::CutResult cut = Utils::cutPackage(buffer, rules);
                if (cut.status == Utils::CutStatus::Overflow) {
                    buffer.clear();
                    break;
                }
                if (cut.status != Utils::CutStatus::Package) break;
                if (cut.package->m_body.size() != size_t(cut.package->m_BodyLength))
                    __builtin_trap();
            }
            if (buffer.size() > size) __builtin_trap();
        }
    }
    (void)Utils::parserWithDataPackage({data, size});
    return 0;
}
