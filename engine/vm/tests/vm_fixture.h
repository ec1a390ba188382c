// A fresh interpreter context per test, with the trace output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vm/error.h"
#include "engine/vm/string.h"
#include "engine/vm/vm.h"

class VmTest : public ::testing::Test {
protected:
    void SetUp() override {
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0);
        ASSERT_NE(vm, nullptr);
        vm_set_trace_sink(vm, capture, &trace);
    }
    void TearDown() override { vm_destroy(vm); }

    static void capture(void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

    ScriptValue str(const char* text) {
        ScriptValue v;
        string_from_cstr(vm, &v, text);
        return v;
    }
    static std::string text_of(const ScriptValue& v) {
        std::string s;
        if (v.tag != TagString) return "<not a string>";
        for (uint32_t i = 0; i < v.u.s->length; i++) s += (char)v.u.s->text[i];
        return s;
    }
    // Runs code that may raise, as a host entry; answers whether it completed.
    template <class F>
    int protect(F&& f) {
        return vm_host_entry(vm, false, true, [&] {
            f();
            return 1;
        });
    }

    ScriptVM* vm = nullptr;
    std::vector<std::string> trace;
};
