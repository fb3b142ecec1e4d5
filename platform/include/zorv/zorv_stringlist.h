// zorv_stringlist: the string library's copyable ordered list of zorv_string, and its
// iterator, as the platform's library promises them and nothing more (see zorv_string.h).
//
// Ownership: the list owns its elements; copies are deep. An iterator points into the
// list it came from and is valid while that list lives. The members below only give the
// objects their size: they belong to the library.
// Splitting: zorv_stringlist(text, ',') yields the pieces between commas, in order.
// (This stand-in keeps empty pieces, "a,,b" gives a, "", b, and makes the empty list of
// the empty text; the platform's library may differ there.)
// Walking: for (zorv_stringlistIterator i = list.begin(); i != list.end(); ++i), taking
// end() anew for each test; *i is the element, valid while the list lives.
#pragma once

#include <zorv/zorv_string.h>

class zorv_stringlistIterator {
public:
    ZORV_STRING_API bool operator!=(const zorv_stringlistIterator& other) const;
    ZORV_STRING_API zorv_string& operator*() const;
    // Moves this iterator to the next element and returns a copy of the moved one.
    ZORV_STRING_API zorv_stringlistIterator operator++();

private:
    friend struct zorv_string_internals;

    zorv_string* element_;
};

class zorv_stringlist {
public:
    ZORV_STRING_API zorv_stringlist();
    ZORV_STRING_API zorv_stringlist(const zorv_string& text, char separator);
    ZORV_STRING_API zorv_stringlist(const zorv_stringlist& other);
    ZORV_STRING_API virtual ~zorv_stringlist();
    zorv_stringlist& operator=(const zorv_stringlist&) = delete;

    ZORV_STRING_API const zorv_stringlistIterator begin() const;
    ZORV_STRING_API const zorv_stringlistIterator end() const;

private:
    friend struct zorv_string_internals;

    zorv_string* elements_;
    unsigned int count_;
};
