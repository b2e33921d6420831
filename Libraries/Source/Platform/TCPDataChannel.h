#pragma once
// A TCP data channel of length-framed messages (4-byte big-endian length, then the bytes), the
// observer link's transport. The Linux layer over POSIX sockets is in Linux/TCPDataChannel.cpp.
// It provides a client (or a one-peer server), blocking nowhere for long: connecting and accepting
// give up after a short wait, sends retry a full socket for at most two seconds (or the patience
// set). It needs nothing but the C library's sockets; IPv4 dotted addresses only.
#include "Core/SharedPtr.h"
#include "Core/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TCPDataChannel
{
public:
    // Longest message Receive accepts; a longer length ends the connection.
    static constexpr uint32_t kMaxReceiveLength = 1u << 20;
    static constexpr int kConnectTimeoutMilliseconds = 250;
    static constexpr int kSendPatienceMilliseconds = 2000;

    static SharedPtr<TCPDataChannel> Create(const String& host, uint16_t port, bool connectNow, bool reconnectOnUse,
                                            bool server);
    ~TCPDataChannel();
    TCPDataChannel(const TCPDataChannel&) = delete;
    TCPDataChannel& operator=(const TCPDataChannel&) = delete;

    void Connect();
    void Disconnect();
    bool IsConnected() const { return m_socket != -1; }
    const String& GetStatus() const { return m_status; }
    // One whole message, or false when none is waiting (or the link failed).
    bool Receive(std::vector<uint8_t>& message);
    // True when the whole message went into the socket.
    bool Send(const void* data, uint32_t length);
    bool SendBuffer(const std::vector<uint8_t>& buffer);
    // How long a send waits on a full socket before the link is dropped.
    void SetSendPatience(int milliseconds) { m_sendPatienceMilliseconds = milliseconds; }
    // Once the flag is set (from any thread) a waiting send gives up at once and ends the link.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

private:
    TCPDataChannel(const String& host, uint16_t port, bool reconnectOnUse, bool server);
    void ConnectClient();
    void ConnectServer();
    bool SendAll(const uint8_t* data, uint32_t length);
    bool ReceiveAll(uint8_t* data, uint32_t length);
    void Fail(const char* pattern);
    void LogStatus();

    String m_host;
    uint16_t m_port;
    int m_socket = -1;
    bool m_healthy = false;
    bool m_reconnectOnUse;
    bool m_hasConnected = false;
    String m_status;
    bool m_server;
    int m_sendPatienceMilliseconds = kSendPatienceMilliseconds;
    const std::atomic<bool>* m_cancel = nullptr;
};
