// zorv_stringlist: a copyable ordered list of zorv_string, and its iterator.
//
// Ownership: the list owns its elements; copies are deep. An iterator points into the
// list it came from and is valid while that list lives unchanged.
// Splitting: zorv_stringlist(text, ',') yields the pieces between separators, in
// order, empty pieces included ("a,,b" gives a, "", b; "a," gives a, ""). The empty
// text yields the empty list, so a host's empty answer names no element.
#pragma once

#include <zorv/zorv_string.h>

class ZORV_STRING_API zorv_stringlistIterator {
public:
    explicit zorv_stringlistIterator(zorv_string* element) noexcept : element_(element) {}

    bool operator!=(const zorv_stringlistIterator& other) const noexcept { return element_ != other.element_; }
    bool operator==(const zorv_stringlistIterator& other) const noexcept { return element_ == other.element_; }
    zorv_string& operator*() const noexcept { return *element_; }
    // Moves this iterator to the next element; the copy it returns is of the moved one.
    zorv_stringlistIterator operator++() noexcept {
        ++element_;
        return *this;
    }

private:
    zorv_string* element_;
};

class ZORV_STRING_API zorv_stringlist {
public:
    zorv_stringlist() noexcept;
    zorv_stringlist(const zorv_string& text, char separator);
    zorv_stringlist(const zorv_stringlist& other);
    zorv_stringlist(zorv_stringlist&& other) noexcept;
    virtual ~zorv_stringlist();

    zorv_stringlist& operator=(const zorv_stringlist& other);
    zorv_stringlist& operator=(zorv_stringlist&& other) noexcept;

    const zorv_stringlistIterator begin() const noexcept { return zorv_stringlistIterator(elements_); }
    const zorv_stringlistIterator end() const noexcept { return zorv_stringlistIterator(elements_ + count_); }
    unsigned int count() const noexcept { return count_; }
    const zorv_string& at(unsigned int position) const noexcept { return elements_[position]; }

private:
    void release() noexcept;

    zorv_string* elements_;
    unsigned int count_;
};
