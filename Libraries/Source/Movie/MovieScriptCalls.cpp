// The variable and function calls of GFxMovieView, handed to its script host.
#include "Movie/GFxMovieView.h"

#include "Movie/ScriptHost.h"

#include <cstring>
#include <vector>

// Passes variable reads and writes, array writes and function calls to the view's script host, and
// returns the host's success or failure. Each path that reaches the host first holds a SharedPtr
// to the view until it returns, so script that releases the view midway cannot destroy it under
// the running call. Printf-style calls are first turned into a list of script values, then take
// the same route as the rest.
bool GFxMovieView::IsAvailable(const char* path)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    return m_script->IsAvailable(path);
}

bool GFxMovieView::SetVariable(const char* path, const GFxValue& value, int /*mode*/)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    return m_script->SetVariable(path, value);
}

bool GFxMovieView::GetVariable(GFxValue* value, const char* path)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    // Reading into a local leaves the caller's value untouched on failure, and lets a null value
    // merely ask whether the path can be read.
    GFxValue read;
    if (!m_script->GetVariable(path, read))
    {
        return false;
    }
    if (value != nullptr)
    {
        *value = read;
    }
    return true;
}

bool GFxMovieView::SetVariableArray(SetArrayType type, const char* path, unsigned index, const void* data,
                                    unsigned count, int /*mode*/)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    // Null data is accepted only with a count of 0; a refused array is logged and never reaches
    // the host.
    if ((type != SA_Int && type != SA_Double && type != SA_Float) || (data == nullptr && count != 0))
    {
        Log(path != nullptr ? path : "", "unsupported array");
        return false;
    }
    return m_script->SetArray(type, path, index, data, count);
}

bool GFxMovieView::Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    // Null args force the count to 0, whatever the caller passed.
    return m_script->Invoke(path, result, args, args != nullptr ? count : 0);
}

bool GFxMovieView::Invoke(const char* path, GFxValue* result, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const bool ran = InvokeArgs(path, result, format, arguments);
    va_end(arguments);
    return ran;
}

// Only conversions yield arguments; other text is skipped. "%d, %5.2f" with 3 and 1.5 invokes with
// two numbers, 3.0 and 1.5. The list is consumed, so a caller needing it again must va_copy it
// first.
bool GFxMovieView::InvokeArgs(const char* path, GFxValue* result, const char* format, va_list arguments)
{
    const SharedPtr<GFxMovieView> keep = KeepAlive();
    std::vector<GFxValue> values;
    for (const char* c = format != nullptr ? format : ""; *c != '\0'; ++c)
    {
        if (*c != '%')
        {
            continue;
        }
        ++c;
        if (*c == '%')
        {
            continue;
        }
        // strchr also matches the terminating zero, so the end is tested first to keep the scan
        // inside the format.
        while (*c != '\0' && std::strchr("-+ #0123456789.", *c) != nullptr)
        {
            ++c;
        }
        int longs = 0;
        // An 'h' is skipped uncounted, because variadic shorts and chars arrive promoted to int.
        while (*c == 'l' || *c == 'h')
        {
            longs += *c == 'l' ? 1 : 0;
            ++c;
        }
        switch (*c)
        {
        case 'd':
        case 'i':
            // Script numbers are doubles, so integers beyond 2^53 may be rounded.
            values.emplace_back(static_cast<double>(longs >= 2   ? va_arg(arguments, long long)
                                                    : longs == 1 ? va_arg(arguments, long)
                                                                 : va_arg(arguments, int)));
            break;
        case 'u':
            values.emplace_back(static_cast<double>(longs >= 2   ? va_arg(arguments, unsigned long long)
                                                    : longs == 1 ? va_arg(arguments, unsigned long)
                                                                 : va_arg(arguments, unsigned)));
            break;
        case 'f':
        case 'g':
        case 'e':
            values.emplace_back(va_arg(arguments, double));
            break;
        case 's':
            if (longs > 0)
            {
                // "%ls" takes UTF-16 text here, not wchar_t as in printf.
                values.emplace_back(va_arg(arguments, const char16_t*));
            }
            else
            {
                values.emplace_back(va_arg(arguments, const char*));
            }
            break;
        default:
            // An argument of unknown type cannot be taken from the list, so nothing runs.
            Log(path != nullptr ? path : "", std::string("unsupported conversion in \"") + format + "\"");
            return false;
        }
    }
    return m_script->Invoke(path, result, values.data(), static_cast<unsigned>(values.size()));
}
