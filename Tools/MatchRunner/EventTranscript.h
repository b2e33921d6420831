#pragma once
// A match's transcript as the online peers print it, one JSON event a line: each turn a
// "MatchTranscript" event, the result a "MatchEnd" event.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class AiHost;
class MatchController;
class MatchTranscript;

class EventTranscript
{
public:
    EventTranscript(MatchController& controller, uint32_t players, std::FILE* out);
    ~EventTranscript();
    EventTranscript(const EventTranscript&) = delete;
    EventTranscript& operator=(const EventTranscript&) = delete;

    // False when there was no memory for the lines.
    bool IsOpen() const { return m_transcript != nullptr; }
    // After every update of the match; true once maxTurns turns have been told.
    bool AfterUpdate(AiHost& host, uint32_t maxTurns);
    // The result line, closed with the caller's fields: "" or ",\"name\":value...".
    void Finish(const std::string& fields);
    uint32_t GetTurns() const;

private:
    void Forward();

    std::FILE* m_out;
    char* m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_done = 0;
    std::FILE* m_stream = nullptr;
    std::unique_ptr<MatchTranscript> m_transcript;
};
