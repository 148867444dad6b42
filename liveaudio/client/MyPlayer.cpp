#include "liveaudio/client/MyPlayer.h"

#include <cassert>
#include <cstring>

namespace {

bool IsPlayerRate(uint32_t rate) {
    switch (rate) {
        case 8000:
        case 11025:
        case 16000:
        case 22050:
        case 24000:
        case 32000:
        case 44100:
        case 48000:
            return true;
        default:
            return false;
    }
}

}  // namespace

CMyPlayer::CMyPlayer() = default;

CMyPlayer::~CMyPlayer() {
    Stop();
}

bool CMyPlayer::Start(uint32_t rendererFrequency) {
    assert(IsPlayerRate(rendererFrequency));
    if (!IsPlayerRate(rendererFrequency)) return false;
    CProThreadMutexGuard guard(m_mutex);
    assert(m_queue == nullptr);
    if (m_queue != nullptr) return false;
    platform::AudioOutputConfig config = platform::AudioOutputQueue::defaultConfig();
    // Pulled, every buffer goes out full: the device takes a buffer's worth at a time and
    // its thread wakes once for each (three full buffers always cover one period).
    if (m_source != nullptr) config.periodSamples = AQ_BUFFER_SIZE / 2;
    auto queue = platform::AudioOutputQueue::create(
        int(rendererFrequency),
        [this](platform::AudioOutputQueue* q, platform::AudioBuffer* b) {
            AudioQueueOutputCallback_c(this, q, b);
        },
        config);
    if (!queue) return false;
    // Buffers of an earlier (disposed) queue never stay on the list; see Stop.
    m_freeList.clear();
    for (int i = 0; i < kBufferCount; ++i) {
        platform::AudioBuffer* buffer = queue->allocateBuffer(AQ_BUFFER_SIZE);
        if (buffer != nullptr) m_freeList.push_back(buffer);
    }
    (void)queue->start();
    m_owned = std::move(queue);
    m_queue = m_owned.get();
    return true;
}

void CMyPlayer::Stop() {
    std::unique_ptr<platform::AudioOutputQueue> queue;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_queue == nullptr) return;
        m_queue = nullptr;
        queue = std::move(m_owned);
        // These buffers die with the queue below.
        m_freeList.clear();
    }
    m_condition.Signal();
    queue->flush();
    queue->stop();
    queue.reset();
}

void CMyPlayer::PushData(const void* pcm16Data, uint32_t dataSize) {
    assert(pcm16Data != nullptr);
    assert(dataSize > 0 && dataSize <= AQ_BUFFER_SIZE);
    if (pcm16Data == nullptr || dataSize == 0 || dataSize > AQ_BUFFER_SIZE) return;
    CProThreadMutexGuard guard(m_mutex);
    platform::AudioBuffer* buffer = nullptr;
    for (;;) {
        if (m_queue == nullptr) return;
        if (!m_freeList.empty()) {
            buffer = m_freeList.front();
            m_freeList.pop_front();
            break;
        }
        m_condition.Wait(&m_mutex);
    }
    std::memcpy(buffer->data.data(), pcm16Data, dataSize);
    buffer->byteCount = dataSize;
    (void)m_queue->enqueue(buffer);
}

void CMyPlayer::SetSource(IMyPlayerSource* source) {
    CProThreadMutexGuard guard(m_mutex);
    m_source = source;
}

void CMyPlayer::Feed() {
    CProThreadMutexGuard guard(m_mutex);
    // Under the lock from the read to the queueing: a buffer the device hands back
    // meanwhile waits, so the chunks are queued in the order they were read.
    while (m_queue != nullptr && m_source != nullptr && !m_freeList.empty()) {
        platform::AudioBuffer* buffer = m_freeList.front();
        const uint32_t bytes = FillFromSource(buffer);
        if (bytes == 0) break;
        m_freeList.pop_front();
        buffer->byteCount = bytes;
        (void)m_queue->enqueue(buffer);
    }
}

uint32_t CMyPlayer::FillFromSource(platform::AudioBuffer* buffer) {
    uint32_t filled = 0;
    while (filled < AQ_BUFFER_SIZE) {
        const uint32_t bytes =
            m_source->ReadPcm(buffer->data.data() + filled, AQ_BUFFER_SIZE - filled) & ~1u;
        if (bytes == 0) break;
        filled += bytes;
    }
    return filled;
}

void CMyPlayer::AudioQueueOutputCallback_c(void* inUserData, platform::AudioOutputQueue* inAQ,
                                           platform::AudioBuffer* inBuffer) {
    assert(inUserData != nullptr && inAQ != nullptr && inBuffer != nullptr);
    if (inUserData == nullptr || inAQ == nullptr || inBuffer == nullptr) return;
    static_cast<CMyPlayer*>(inUserData)->AudioQueueOutputCallback_cpp(inAQ, inBuffer);
}

void CMyPlayer::AudioQueueOutputCallback_cpp(platform::AudioOutputQueue* inAQ,
                                             platform::AudioBuffer* inBuffer) {
    {
        CProThreadMutexGuard guard(m_mutex);
        if (inAQ != m_queue) return;
        if (m_source != nullptr) {
            // Pulled: the buffer goes straight back with the next chunk; it waits on the
            // free list only while the source has none.
            const uint32_t bytes = FillFromSource(inBuffer);
            if (bytes != 0) {
                inBuffer->byteCount = bytes;
                (void)m_queue->enqueue(inBuffer);
                return;
            }
        }
        m_freeList.push_back(inBuffer);
    }
    m_condition.Signal();
}

platform::AudioOutputQueue* CMyPlayer::GetQueueForTest() {
    CProThreadMutexGuard guard(m_mutex);
    return m_queue;
}

size_t CMyPlayer::GetFreeBufferCountForTest() {
    CProThreadMutexGuard guard(m_mutex);
    return m_freeList.size();
}
