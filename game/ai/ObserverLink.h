#pragma once
// The link to the external observer tool that watches a match's commands and world states: each
// report is an "UpdateWorldState" XML document, sent length-framed over TCP to port 34000 of the
// address the debug menu holds. Off while that address is empty. The frame only queues a report;
// a thread of the link's own connects and sends, so an observer that stops reading, or a host
// that drops connection attempts, costs the frame nothing: what does not fit the queue is dropped.

#include "Core/SharedPtr.h"
#include "Core/String.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class AiWorldState;
class TCPDataChannel;
struct CommandDescription;

constexpr uint16_t kObserverPort = 34000;

class ObserverLink
{
public:
    static constexpr size_t kDefaultCapacity = 16;

    ObserverLink(const String& host, uint16_t port, size_t capacity = kDefaultCapacity,
                 int sendPatienceMilliseconds = -1);
    // Reports still queued are dropped; a send under way gives up at once.
    ~ObserverLink();
    ObserverLink(const ObserverLink&) = delete;
    ObserverLink& operator=(const ObserverLink&) = delete;

    // Never waits on the network: queues the document, or drops and counts it when the queue is
    // full (or no thread could be made). True when queued.
    bool Post(std::vector<uint8_t> document);

    uint32_t GetDroppedCount() const;
    // Documents that went whole into the socket.
    uint32_t GetSentCount() const;
    // Documents that the thread took and could not send (no connection, or the link dropped).
    uint32_t GetFailedCount() const;
    // Waiting in the queue, not yet taken by the thread.
    size_t GetQueuedCount() const;

private:
    void Run();

    String m_host;
    uint16_t m_port;
    size_t m_capacity;
    int m_sendPatienceMilliseconds;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<uint8_t>> m_queue;
    uint32_t m_dropped = 0;
    uint32_t m_sent = 0;
    uint32_t m_failed = 0;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

void SendWorldStateToObserver(const AiWorldState& state, const CommandDescription& description,
                              const String& address);
// Reports handed to the link since the program started.
uint32_t GetObserverReportCount();

// The document printed in its indented layout, followed by its terminating zero byte.
std::vector<uint8_t> WriteWorldStateXml(const AiWorldState& state);
// Sends one report on the channel.
void SendWorldStateToChannel(const AiWorldState& state, TCPDataChannel& channel);
