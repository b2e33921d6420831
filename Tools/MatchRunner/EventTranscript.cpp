/*
 * Turns the text a MatchTranscript writes into event lines on the caller's stream. The transcript
 * prints into a memory stream; after each update Forward takes the whole lines from it, gives them
 * an event name and prints them to m_out. IsOpen must be true before AfterUpdate, Finish or
 * GetTurns, which use the transcript unchecked.
 */
#include "MatchRunner/EventTranscript.h"

#include "app/MatchTranscript.h"

#include <cstdlib>
#include <cstring>
#include <vector>

EventTranscript::EventTranscript(MatchController& controller, uint32_t players, std::FILE* out) : m_out(out)
{
    m_stream = open_memstream(&m_buffer, &m_size);
    if (m_stream != nullptr)
    {
        m_transcript =
            std::make_unique<MatchTranscript>(controller, std::vector<int32_t>(players, 0), 0, false, m_stream, stderr);
    }
}

EventTranscript::~EventTranscript()
{
    // The transcript was given m_stream, so it goes first; fclose may still update m_buffer, so
    // the free comes last.
    m_transcript.reset();
    if (m_stream != nullptr)
    {
        std::fclose(m_stream);
    }
    std::free(m_buffer);
}

bool EventTranscript::AfterUpdate(AiHost& host, uint32_t maxTurns)
{
    const bool ended = m_transcript->AfterUpdate(host, maxTurns);
    Forward();
    return ended;
}

void EventTranscript::Finish(const std::string& fields)
{
    m_transcript->Finish();
    std::fprintf(m_stream, "%s}\n", fields.c_str());
    Forward();
}

uint32_t EventTranscript::GetTurns() const
{
    return m_transcript->GetTurns();
}

// Each whole line written since the last call, renamed as an event.
void EventTranscript::Forward()
{
    // Only a flush brings m_buffer and m_size up to date. The buffer may move as it grows, so
    // m_done is an offset.
    std::fflush(m_stream);
    static const char kGame[] = "{\"game\":0,";
    while (m_done < m_size)
    {
        const char* line = m_buffer + m_done;
        const char* end = static_cast<const char*>(std::memchr(line, '\n', m_size - m_done));
        if (end == nullptr)
        {
            return;
        }
        std::string text(line, end);
        // For example {"game":0,"turn":3} becomes {"event":"MatchTranscript","turn":3}; other
        // openings pass unchanged.
        if (text.compare(0, sizeof kGame - 1, kGame) == 0)
        {
            const bool result = text.find("\"winner\"") != std::string::npos;
            text = std::string("{\"event\":\"") + (result ? "MatchEnd" : "MatchTranscript") + "\"," +
                   text.substr(sizeof kGame - 1);
        }
        std::fprintf(m_out, "%s\n", text.c_str());
        m_done = static_cast<size_t>(end - m_buffer) + 1;
    }
    std::fflush(m_out);
}
