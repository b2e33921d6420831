#pragma once
// Member-function access to a record's plain key members, so each key registers as a value
// property without a hand-written getter and setter per key:
//
//     .Value("price", &BarrackProperties::GetKey<&BarrackProperties::m_price>,
//            &BarrackProperties::SetKey<&BarrackProperties::m_price>)

#include <type_traits>
#include <utility>

template <class Record> class RecordKeyAccess
{
public:
    template <auto Member> using KeyType = std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>;

    template <auto Member> KeyType<Member> GetKey() const
    {
        return static_cast<const Record&>(*this).*Member;
    }

    template <auto Member> void SetKey(const KeyType<Member>& value)
    {
        static_cast<Record&>(*this).*Member = value;
    }
};
