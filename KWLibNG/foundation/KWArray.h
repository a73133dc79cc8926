// Index-addressed array over one contiguous growable block, with the same
// index interface as KWList. Indexed access goes straight to the element;
// the cursor serves Find alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// No operation checks its indices: callers keep 0 <= index < count (count
// included for Insert). Find records the search even through a const
// reference, so one array is never read by two threads at once.
template <typename T>
class KWArray
{
public:
    KWArray() {}
    KWArray(const KWArray& other) { Copy(other); }
    ~KWArray() {}

    KWArray& operator=(const KWArray& other)
    {
        if (&other == this)
            return *this;
        Clear();
        Insert(other, 0);
        return *this;
    }

    // Fills this (empty) array with copies of the other's elements.
    void Copy(const KWArray& other)
    {
        mvectorElements.insert(mvectorElements.end(), other.mvectorElements.begin(), other.mvectorElements.end());
        mbCursorInvalid = true;
    }

    uint32_t GetSize() const { return static_cast<uint32_t>(mvectorElements.size()); }
    // The count in index type, for loops over signed indices.
    int32_t Size() const { return static_cast<int32_t>(mvectorElements.size()); }

    const T& Get(int32_t slIndex) const { return mvectorElements[static_cast<std::size_t>(slIndex)].mValue; }
    T& operator[](int32_t slIndex) { return mvectorElements[static_cast<std::size_t>(slIndex)].mValue; }

    T& GetFirst() { return mvectorElements.front().mValue; }
    const T& GetFirst() const { return mvectorElements.front().mValue; }
    T& GetLast() { return mvectorElements.back().mValue; }
    const T& GetLast() const { return mvectorElements.back().mValue; }

    void Set(const T& value, int32_t slIndex) { (*this)[slIndex] = value; }

    // Forward: the lowest index equal to the value; backward: the highest.
    // -1 when absent.
    int32_t Find(const T& value, bool bForward) const
    {
        mLastSearchedValue = value;
        mbLastSearchForward = bForward;
        mbCursorInvalid = false;
        const int32_t slCount = Size();
        int32_t slResult = -1;
        if (bForward)
        {
            for (int32_t sl = 0; sl < slCount; ++sl)
            {
                if (Get(sl) == value)
                {
                    slResult = sl;
                    break;
                }
            }
        }
        else
        {
            for (int32_t sl = slCount; sl > 0; --sl)
            {
                if (Get(sl - 1) == value)
                {
                    slResult = sl - 1;
                    break;
                }
            }
        }
        if (slResult != -1)
            mpCursor = &Get(slResult);
        mslLastSearchResult = slResult;
        return slResult;
    }

    void InsertLast(const T& value)
    {
        mvectorElements.push_back(Slot{value});
        mbCursorInvalid = true;
    }

    void InsertFirst(const T& value) { Insert(value, 0); }

    // Inserts before the element at the index; the count appends.
    void Insert(const T& value, int32_t slIndex)
    {
        mvectorElements.insert(mvectorElements.begin() + slIndex, Slot{value});
        mbCursorInvalid = true;
    }

    // The count is taken first, so an array may append itself.
    void InsertLast(const KWArray& other)
    {
        const std::size_t ulCount = other.mvectorElements.size();
        mvectorElements.reserve(mvectorElements.size() + ulCount);
        for (std::size_t ul = 0; ul < ulCount; ++ul)
            mvectorElements.push_back(other.mvectorElements[ul]);
        mbCursorInvalid = true;
    }

    // The other array must not be this one.
    void Insert(const KWArray& other, int32_t slIndex)
    {
        mvectorElements.insert(mvectorElements.begin() + slIndex, other.mvectorElements.begin(),
                               other.mvectorElements.end());
        mbCursorInvalid = true;
    }

    void Delete(int32_t slIndex)
    {
        mvectorElements.erase(mvectorElements.begin() + slIndex);
        mbCursorInvalid = true;
    }

    // Removes the elements from the first to the last index, both included.
    void Delete(int32_t slFirst, int32_t slLast)
    {
        mvectorElements.erase(mvectorElements.begin() + slFirst, mvectorElements.begin() + slLast + 1);
        mbCursorInvalid = true;
    }

    void DeleteFirst() { Delete(0); }

    // Grown elements are value-initialised: zero, null, or T's default.
    void Resize(int32_t slCount)
    {
        mvectorElements.resize(static_cast<std::size_t>(slCount));
        mbCursorInvalid = true;
    }

    void Clear()
    {
        mvectorElements.clear();
        mbCursorInvalid = true;
    }

private:
    // Each element sits in a one-member record so that every T, bool
    // included, is stored as itself and can be handed out by reference.
    struct Slot
    {
        T mValue;
    };

    std::vector<Slot> mvectorElements;
    mutable const T* mpCursor = nullptr;
    mutable bool mbCursorInvalid = true;
    mutable bool mbLastSearchForward = true;
    mutable int32_t mslLastSearchResult = -1;
    mutable T mLastSearchedValue{};
};

// An array of pointers that owns its pointees (each created with new).
// Only Destroy and the destructor delete; Delete and DeleteFirst do not.
template <typename T>
class KWArrayAutoDelete : public KWArray<T>
{
    static_assert(std::is_pointer_v<T>, "an owning array holds pointers");

public:
    KWArrayAutoDelete() {}
    // Copies would delete the same pointees twice.
    KWArrayAutoDelete(const KWArrayAutoDelete&) = delete;
    KWArrayAutoDelete& operator=(const KWArrayAutoDelete&) = delete;
    ~KWArrayAutoDelete() { Destroy(); }

    // Deletes every pointee, first to last (null ones skipped), then empties.
    void Destroy()
    {
        const int32_t slCount = this->Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            delete (*this)[sl];
        this->Clear();
    }
};

// An array whose InsertLast of a value refuses one equal to an element it
// holds. Other insertions do not test for duplicates.
template <typename T>
class KWArrayUnique : public KWArray<T>
{
public:
    KWArrayUnique() {}

    using KWArray<T>::InsertLast;

    void InsertLast(const T& value)
    {
        if (this->Find(value, true) == -1)
            KWArray<T>::InsertLast(value);
    }
};
