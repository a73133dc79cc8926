// Index-addressed list over a doubly linked chain. The list remembers the
// node of its last indexed access, so loops over the indices (the common
// pattern everywhere in the engine) walk a node or two per step instead of
// starting from the front each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <type_traits>
#include <utility>

// Where a positioning walk starts and how far it goes. Kept apart from the
// list so the choice of route can be checked without timing anything.
struct KWListRoute
{
    enum Origin : uint8_t
    {
        kStay,    // already on the node
        kFront,   // from the first element
        kBack,    // from the end position, one past the last element
        kCursor,  // from the node of the last access
    };
    Origin meOrigin;
    int32_t mslSteps;  // forward when positive, backward when negative

    // The tie-breaks are deliberate: from an invalid cursor the middle
    // element (n + 1) / 2 is reached from the front; below the cursor an
    // equal distance is walked from the cursor; above it, an index at or past
    // (n + c) / 2 is reached from the end.
    static constexpr KWListRoute Plan(int32_t slIndex, int32_t slCount, bool bCursorValid, int32_t slCursor)
    {
        if (!bCursorValid)
        {
            if (slIndex <= (slCount + 1) / 2)
                return {kFront, slIndex};
            return {kBack, -(slCount - slIndex)};
        }
        if (slIndex == slCursor)
            return {kStay, 0};
        if (slIndex < slCursor)
        {
            if (slIndex < (slCursor + 1) / 2)
                return {kFront, slIndex};
            return {kCursor, -(slCursor - slIndex)};
        }
        if (slIndex >= (slCount + slCursor) / 2)
            return {kBack, -(slCount - slIndex)};
        return {kCursor, slIndex - slCursor};
    }
};

// No operation checks its indices: callers keep 0 <= index < count (count
// included for Insert). Get and Find move the cursor and record the search
// even through a const reference, so one list is never read by two threads
// at once.
template <typename T>
class KWList
{
public:
    KWList() {}
    KWList(const KWList& other) { Copy(other); }
    ~KWList() {}

    KWList& operator=(const KWList& other)
    {
        if (&other == this)
            return *this;
        Clear();
        Insert(other, 0);
        return *this;
    }

    // Fills this (empty) list with copies of the other's elements.
    void Copy(const KWList& other)
    {
        mlistElements.insert(mlistElements.end(), other.mlistElements.begin(), other.mlistElements.end());
        mbCursorInvalid = true;
    }

    uint32_t GetSize() const { return static_cast<uint32_t>(mlistElements.size()); }
    // The count in index type, for loops over signed indices.
    int32_t Size() const { return static_cast<int32_t>(mlistElements.size()); }

    void GoTo(int32_t slIndex) const { Locate(slIndex); }

    const T& Get(int32_t slIndex) const { return *Locate(slIndex); }
    T& operator[](int32_t slIndex) { return *Locate(slIndex); }

    T& GetFirst() { return mlistElements.front(); }
    const T& GetFirst() const { return mlistElements.front(); }
    T& GetLast() { return mlistElements.back(); }
    const T& GetLast() const { return mlistElements.back(); }

    void Set(const T& value, int32_t slIndex) { *Locate(slIndex) = value; }

    // Exchanges two values; the cursor ends on the first index.
    void Swap(int32_t slFirst, int32_t slSecond)
    {
        Iterator itFirst = Locate(slFirst);
        Iterator itSecond = Locate(slSecond);
        if (itFirst != itSecond)
            std::swap(*itFirst, *itSecond);
        mCursor = itFirst;
        mslCursorIndex = slFirst;
    }

    // Forward: the lowest index equal to the value; backward: the highest.
    // -1 when absent. A hit leaves the cursor on it.
    int32_t Find(const T& value, bool bForward) const
    {
        mLastSearchedValue = value;
        mbLastSearchForward = bForward;
        auto& rElements = Elements();
        int32_t slResult = -1;
        if (bForward)
        {
            int32_t slIndex = 0;
            for (Iterator it = rElements.begin(); it != rElements.end(); ++it, ++slIndex)
            {
                if (*it == value)
                {
                    slResult = slIndex;
                    mCursor = it;
                    break;
                }
            }
        }
        else
        {
            int32_t slIndex = static_cast<int32_t>(rElements.size());
            for (auto it = rElements.rbegin(); it != rElements.rend(); ++it, --slIndex)
            {
                if (*it == value)
                {
                    slResult = slIndex - 1;
                    mCursor = std::prev(it.base());
                    break;
                }
            }
        }
        mbCursorInvalid = slResult == -1;
        mslCursorIndex = slResult;
        mslLastSearchResult = slResult;
        return slResult;
    }

    void InsertLast(const T& value)
    {
        mlistElements.push_back(value);
        mbCursorInvalid = true;
    }

    void InsertFirst(const T& value)
    {
        mlistElements.push_front(value);
        mbCursorInvalid = true;
    }

    // Inserts before the element at the index; the count appends.
    void Insert(const T& value, int32_t slIndex)
    {
        if (slIndex == Size())
            mlistElements.push_back(value);
        else
            mlistElements.insert(Locate(slIndex), value);
        mbCursorInvalid = true;
    }

    // The count is taken first, so a list may append itself.
    void InsertLast(const KWList& other)
    {
        const std::size_t ulCount = other.mlistElements.size();
        auto it = other.mlistElements.begin();
        for (std::size_t ul = 0; ul < ulCount; ++ul, ++it)
            mlistElements.push_back(*it);
        mbCursorInvalid = true;
    }

    // The other list must not be this one.
    void Insert(const KWList& other, int32_t slIndex)
    {
        if (slIndex == Size())
        {
            InsertLast(other);
            return;
        }
        mlistElements.insert(Locate(slIndex), other.mlistElements.begin(), other.mlistElements.end());
        mbCursorInvalid = true;
    }

    void Delete(int32_t slIndex)
    {
        mlistElements.erase(Locate(slIndex));
        mbCursorInvalid = true;
    }

    // Removes the elements from the first to the last index, both included.
    void Delete(int32_t slFirst, int32_t slLast)
    {
        Iterator itFirst = Locate(slFirst);
        Iterator itLast = Locate(slLast);
        mlistElements.erase(itFirst, std::next(itLast));
        mbCursorInvalid = true;
    }

    void DeleteFirst()
    {
        mlistElements.pop_front();
        mbCursorInvalid = true;
    }

    void DeleteLast()
    {
        mlistElements.pop_back();
        mbCursorInvalid = true;
    }

    // Grown elements are value-initialised (zero, null), so an owning list
    // grows with null pointers as it must.
    void Resize(int32_t slCount)
    {
        mlistElements.resize(static_cast<std::size_t>(slCount));
        mbCursorInvalid = true;
    }

    void Clear()
    {
        mlistElements.clear();
        mbCursorInvalid = true;
    }

    // Takes out, in one pass from the front, every element the predicate
    // answers true for; it is asked once per element, in order. Nothing is
    // deleted here, so an owning list's predicate may delete what it takes.
    template <typename Predicate>
    void DeleteIf(Predicate predicate)
    {
        mlistElements.remove_if(predicate);
        mbCursorInvalid = true;
    }

    // The standard-list spellings used by the game layer.
    void push_back(const T& value) { InsertLast(value); }
    void pop_front() { DeleteFirst(); }
    T& front() { return GetFirst(); }
    const T& front() const { return GetFirst(); }
    std::size_t size() const { return mlistElements.size(); }

private:
    using Chain = std::list<T>;
    using Iterator = typename Chain::iterator;

    // The const operations still move the cursor, which is an iterator
    // into the chain and so needs the chain's non-const view.
    Chain& Elements() const { return const_cast<Chain&>(mlistElements); }

    Iterator Locate(int32_t slIndex) const
    {
        // The next index of a forward loop, away from the end: the route the
        // plan below picks for it, taken without the general walk.
        if (!mbCursorInvalid && slIndex == mslCursorIndex + 1 && slIndex < (Size() + mslCursorIndex) / 2)
        {
            mslCursorIndex = slIndex;
            return ++mCursor;
        }
        const KWListRoute route = KWListRoute::Plan(slIndex, Size(), !mbCursorInvalid, mslCursorIndex);
        Iterator it;
        switch (route.meOrigin)
        {
        case KWListRoute::kStay:
            return mCursor;
        case KWListRoute::kFront:
            it = Elements().begin();
            break;
        case KWListRoute::kBack:
            it = Elements().end();
            break;
        case KWListRoute::kCursor:
            it = mCursor;
            break;
        }
        for (int32_t sl = route.mslSteps; sl > 0; --sl)
            ++it;
        for (int32_t sl = route.mslSteps; sl < 0; ++sl)
            --it;
        mCursor = it;
        mslCursorIndex = slIndex;
        mbCursorInvalid = false;
        return it;
    }

    Chain mlistElements;
    mutable Iterator mCursor{};
    mutable bool mbCursorInvalid = true;
    mutable int32_t mslCursorIndex = 0;
    mutable bool mbLastSearchForward = true;
    mutable int32_t mslLastSearchResult = -1;
    mutable T mLastSearchedValue{};
};

// A list of pointers that owns its pointees (each created with new).
// Only Delete of one index, DeleteFirst, DeleteLast, Destroy and the
// destructor delete; Set, Clear, Resize and the rest never do.
template <typename T>
class KWListAutoDelete : public KWList<T>
{
    static_assert(std::is_pointer_v<T>, "an owning list holds pointers");

public:
    KWListAutoDelete() {}
    // Copies would delete the same pointees twice.
    KWListAutoDelete(const KWListAutoDelete&) = delete;
    KWListAutoDelete& operator=(const KWListAutoDelete&) = delete;
    ~KWListAutoDelete() { Destroy(); }

    using KWList<T>::Delete;

    void Delete(int32_t slIndex)
    {
        delete (*this)[slIndex];
        KWList<T>::Delete(slIndex);
    }

    void DeleteFirst()
    {
        delete this->GetFirst();
        KWList<T>::DeleteFirst();
    }

    void DeleteLast()
    {
        delete this->GetLast();
        KWList<T>::DeleteLast();
    }

    // Deletes every pointee, front to back (null ones skipped), then empties.
    void Destroy()
    {
        const int32_t slCount = this->Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            delete (*this)[sl];
        this->Clear();
    }
};

// A list that refuses a value equal to one it holds when inserting a value
// at either end. Other insertions do not test for duplicates.
template <typename T>
class KWListUnique : public KWList<T>
{
public:
    KWListUnique() {}

    using KWList<T>::InsertLast;

    // When the value is present the cursor rests on the equal element.
    void InsertLast(const T& value)
    {
        if (this->Find(value, true) == -1)
            KWList<T>::InsertLast(value);
    }

    void InsertFirst(const T& value)
    {
        if (this->Find(value, true) == -1)
            KWList<T>::InsertFirst(value);
    }
};
