// Script handlers kept by host objects. A HandlerCell owns one handler
// function: it is a root node of its interpreter for as long as the cell
// holds it, so whoever owns the cell keeps the handler alive without a mark
// procedure, and lets it go with the cell. CallScriptHandler is the one way
// host code calls a handler: a host entry of its own with `this`, arguments
// and result, from which no C++ exception escapes. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/vm/vm.h"

class HandlerCell {
public:
    HandlerCell() = default;
    ~HandlerCell() { Clear(); }
    HandlerCell(const HandlerCell&) = delete;
    HandlerCell& operator=(const HandlerCell&) = delete;

    // A function is kept, rooted in vm; any other value empties the cell.
    // Raises "Out of memory" as the interpreter does.
    void Set(ScriptVM* vm, const ScriptValue& value);
    // Empties the cell. Its interpreter must still live (owners whose cells
    // outlive an interpreter empty them when it ends, see Release).
    void Clear();
    // Empties the cell when it holds a function of vm (that interpreter ends).
    void Release(ScriptVM* vm)
    {
        if (vm && vm == vm_) Clear();
    }
    // The function, or undefined.
    ScriptValue Get() const { return node_ ? node_->value : value_undefined(); }
    bool IsSet() const { return node_ != nullptr; }
    ScriptVM* vm() const { return vm_; }

private:
    ScriptVM* vm_ = nullptr;
    RootNode* node_ = nullptr;
};

// The script functions one process-wide object calls, owned by one
// interpreter at a time.
class HandlerCells {
public:
    explicit HandlerCells(int count) : cells_(size_t(count)) {}
    // A new registration: every cell emptied, owned by vm from now on.
    void Reset(ScriptVM* vm);
    // The interpreter is ending: when it owns the cells, they are emptied.
    void Release(ScriptVM* vm);
    // A function is stored; another value clears the cell when clear_others,
    // else changes nothing. Only the owning interpreter stores.
    void Store(ScriptVM* vm, int index, const ScriptValue& value, bool clear_others);
    // The function of a cell, or undefined.
    ScriptValue Get(int index) const;
    ScriptVM* vm() const { return vm_; }

private:
    std::vector<HandlerCell> cells_;
    ScriptVM* vm_ = nullptr;
};

// A call that a handler call makes to host code: a reference to a callable,
// without copying it or allocating.
template <class Signature>
class HandlerStep;
template <class R, class... Args>
class HandlerStep<R(Args...)> {
public:
    HandlerStep() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, HandlerStep>>>
    HandlerStep(F&& f)  // NOLINT: made from lambdas at the call
        : object_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          })
    {
    }
    explicit operator bool() const { return call_ != nullptr; }
    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_ = nullptr;
    R (*call_)(void*, Args...) = nullptr;
};

// What a handler call passes: `this` (undefined: none) and up to kMax
// arguments. Every cell is a collector root for the whole call.
class HandlerCall {
public:
    static constexpr int kMax = 8;
    ScriptValue self = value_undefined();
    // A further argument; past kMax the value is dropped.
    void Add(const ScriptValue& value)
    {
        if (count_ < kMax) args_[++count_] = value;
    }
    // The cell of a further argument, for a value made into it (a dropped
    // argument past kMax gets a scratch cell).
    ScriptValue* Next()
    {
        if (count_ >= kMax) return &args_[0];
        args_[++count_] = value_undefined();
        return &args_[count_];
    }
    // Argument k, 0-based.
    ScriptValue& operator[](int k) { return args_[k + 1]; }
    int count() const { return count_; }
    ScriptValue* cells() { return args_; }

private:
    ScriptValue args_[kMax + 1] = {};
    int count_ = 0;
};

using HandlerBuild = HandlerStep<void(HandlerCall&)>;
using HandlerAfter = HandlerStep<void(HandlerCall&, const ScriptValue& result)>;

// Calls handler (anything but a function answers false) as a host entry of
// vm: build fills in `this` and the arguments, after sees the result; both
// run inside the entry, so their conversions may raise. Answers whether the
// handler completed; a runtime error ends this call only (its text stays in
// the message buffer). Nothing escapes: a call that would nest too deep, or
// whose entry fails before the handler runs, answers false and leaves a trace
// line.
bool CallScriptHandler(ScriptVM* vm, const ScriptValue& handler, HandlerBuild build = {}, HandlerAfter after = {});

// A handler call from a system callback takes two levels of nesting (the
// host entry and the call). One that would go past the engine's limit is
// dropped here with a trace line, where it can still be told from the
// handler's own errors (callbacks that pump messages, such as a timer whose
// handler runs processMsg, nest one level per tick). Answers whether it was
// dropped.
bool handler_call_too_deep(ScriptVM* vm);
