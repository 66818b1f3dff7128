#pragma once

#include <cstring>
#include <initializer_list>

namespace Masking {

// One word of a name, in lower case: a view of the characters of a name someone else holds.
//
// The comparisons with the words of a list stay in the header: their callers hand in
// literals, whose lengths the compiler then knows, and the masking of a large text makes
// millions of them.
class NameWord
{
public:
    NameWord() = default;
    NameWord(const char *text, int size)
        : m_text(text)
        , m_size(size)
    {
    }

    bool isEmpty() const { return m_size == 0; }
    bool is(const char *other) const
    {
        return int(std::strlen(other)) == m_size && std::memcmp(m_text, other, size_t(m_size)) == 0;
    }
    bool isOneOf(std::initializer_list<const char *> list) const
    {
        for (const char *entry : list) {
            if (is(entry))
                return true;
        }
        return false;
    }
    bool endsWith(const char *tail) const
    {
        const int size = int(std::strlen(tail));
        return size <= m_size && std::memcmp(m_text + m_size - size, tail, size_t(size)) == 0;
    }
    bool contains(const char *part) const
    {
        const int size = int(std::strlen(part));
        for (int i = 0; i + size <= m_size; ++i) {
            if (std::memcmp(m_text + i, part, size_t(size)) == 0)
                return true;
        }
        return false;
    }
    bool isNumber() const;
    // Without the digits at its end ("token2"), unless it is all digits.
    NameWord withoutNumber() const;

private:
    const char *m_text = "";
    int m_size = 0;
};

} // namespace Masking
