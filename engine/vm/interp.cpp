/*
 * Runs script bytecode on a stack of tagged cells that grows towards lower addresses, with sp on
 * the next free cell. A host entry builds the bottom frame. From then on, calls between script
 * functions push and pop frames inside the same loop, while host procedures are called directly
 * and may start a nested run. Errors travel as C++ exceptions: the loop resumes at the innermost
 * try record if this run owns it, and otherwise passes the exception on. sp, fp and pc live in
 * local variables, so they must be saved to the VM before calling code that may read the stack,
 * warn or raise.
 */
#include "engine/vm/interp.h"

#include <cstring>

#include "engine/vm/array.h"
#include "engine/vm/check.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/fuse.h"
#include "engine/vm/gc.h"
#include "engine/vm/interp_ops.h"
#include "engine/vm/object.h"
#include "engine/vm/opcodes.h"
#include "engine/vm/operators.h"
#include "engine/vm/property.h"
#include "engine/vm/vm.h"

namespace {

// The address of a Run identifies the try records that one loop activation
// owns.
struct Run {
    int unused;
};

// Wraps a raw pointer in a cell tagged TagFrameLink. Caller frames, return addresses and with
// lists all use this form, so a frame consists of ordinary stack cells.
inline ScriptValue frame_link(const void* p) { return value_pointer(TagFrameLink, const_cast<void*>(p)); }

// Publishes sp and pc to the VM before raising, because the loop's copies are invisible outside
// it.
[[noreturn]] void raise_at(ScriptVM* vm, ScriptValue* sp, const uint32_t* pc, const char* message) {
    vm->sp = sp;
    vm->resume_position = pc;
    vm_raise_message(vm, "%s", message);
}

const char kUnimplemented[] = "Unimplemented Zelph Script bytecode";

// The cell fp[-1] packs two counts: the low 32 bits hold the cells the caller supplied, the high
// 32 bits those added by widening. A call that passes 3 cells and is widened by 2 stores (2 << 32)
// | 3, so fp[1] to fp[5] are readable.
uint32_t frame_present(const ScriptValue* fp) { return (uint32_t)fp[-1].u.bits; }
uint32_t frame_added(const ScriptValue* fp) { return (uint32_t)(fp[-1].u.bits >> 32); }

// Moves the frame, its locals and temporaries and the present argument cells
// down by k cells and makes the k cells after the last argument undefined.
// Answers the new frame pointer; the stack pointer moves by k as well.
// (Pointers are passed by value throughout, so the loop keeps sp, fp and pc
// in registers.)
ScriptValue* widen_frame(ScriptValue* fp, ScriptValue* sp, uint32_t k) {
    uint32_t present = frame_present(fp), added = frame_added(fp);
    uint32_t total = present + added;
    ScriptValue* last = fp + total;
    // The source and target overlap when k is smaller than the block, so this must be memmove. The
    // block runs from sp + 1 up to and including the last argument, which is last - sp cells.
    memmove(sp + 1 - k, sp + 1, (size_t)(last - sp) * sizeof(ScriptValue));
    fp -= k;
    // The move vacates the k highest cells of the old block. With total 3 and k 2, the three cells
    // keep their indexes 1 to 3 from the new fp, and fp[4] and fp[5] become undefined.
    for (uint32_t i = 1; i <= k; i++) fp[total + i] = value_undefined();
    // Only the added count grows. The return needs the original present count to move exactly the
    // caller's cells back to where the caller pushed them.
    fp[-1].u.bits = ((uint64_t)(added + k) << 32) | present;
    return fp;
}

// The decoder proves how deep each function's code pushes below its four
// frame cells, and the loop pushes without checks on that proof: checked
// builds keep every live frame's floor (frame_floors, innermost last) and
// compare the stack pointer with it. Frames that returned or were abandoned
// by an error lie below the current one and are dropped on the way.
inline void floor_enter(ScriptVM* vm, const ScriptValue* fp, const FunctionCode* code) {
    auto& floors = vm->frame_floors;
    while (!floors.empty() && floors.back().first <= fp) floors.pop_back();
    // A frame starts with sp at fp - 4, and max_stack pushes bring it to fp - 4 - max_stack, the
    // lowest legal value of sp.
    floors.emplace_back(fp, fp - 4 - code->max_stack);
}

// Frame pointer and floor shift together, so the depth the function may still use is unchanged. If
// this were left out after a widening, the next depth check would not find an entry for the moved
// fp.
inline void floor_widened(ScriptVM* vm, uint32_t k) {
    auto& top = vm->frame_floors.back();
    top.first -= k;
    top.second -= k;
}

// The upper bound fp - 4 catches code that pops into the frame cells, the lower bound code that
// pushes past its proven depth. Entries below fp belong to frames that are gone and are removed
// first.
inline bool depth_within_frame(ScriptVM* vm, const ScriptValue* fp, const ScriptValue* sp) {
    auto& floors = vm->frame_floors;
    while (!floors.empty() && floors.back().first < fp) floors.pop_back();
    return !floors.empty() && floors.back().first == fp && sp >= floors.back().second && sp <= fp - 4;
}

// Once exhausted, the budget stays exhausted for later runs too.
[[noreturn]] void budget_exhausted(ScriptVM* vm, ScriptValue* sp, const uint32_t* pc) {
    // The next charge takes the budget from 1 to 0 and raises again. A script that catches this
    // error therefore gets no further than its next backward jump or function entry.
    vm->jump_budget = 1;
    raise_at(vm, sp, pc, "hook break 0");
}

// Builds a frame for code below sp, whose top cells are `this` and the
// count (present cells from `this` to the last argument). Answers the frame
// pointer; the new stack pointer is always fp - 4.
ScriptValue* enter_frame(ScriptVM* vm, ScriptValue* sp, ScriptValue* caller, const uint32_t* ret,
                         const FunctionCode* code, uint32_t present) {
    // Both possible sources of widening are paid for here: the slots the code declares, and the
    // amount its own instructions may ask for later. That is why op_ENSURE_ARGS can move the frame
    // without a stack check of its own.
    size_t widening = code->argument_slots > code->widening ? code->argument_slots : code->widening;
    size_t need = 4 + (size_t)code->max_stack + widening + kFrameMargin;
    if ((size_t)(sp - vm->stack_base) < need) raise_at(vm, sp, ret, "stack overflow");
    // Each function entry costs one unit, like a backward jump, so recursion without any loop also
    // runs out of budget.
    if (--vm->jump_budget == 0) budget_exhausted(vm, sp, ret);
    // The frame pointer is the first free cell, which puts `this` at fp[1], the count at fp[2] and
    // the first argument at fp[3]. Below it lie the two packed counts at fp[-1], the with list at
    // fp[-2] and the return address at fp[-3]; locals and temporaries start at fp[-4].
    ScriptValue* fp = sp;
    fp[0] = frame_link(caller);
    fp[-1].tag = TagFrameInfo;
    fp[-1].u.bits = present;
    // The with list starts out null and is created by the first op_WITH_BEGIN in the frame, so
    // code that reads it must accept null.
    fp[-2] = frame_link(nullptr);
    fp[-3] = frame_link(ret);
    // A caller that passed too few arguments gets the missing ones as undefined cells. With 5
    // slots and 3 present cells the frame moves down by 2.
    if (code->argument_slots > present) fp = widen_frame(fp, fp - 4, code->argument_slots - present);
#if QV_CHECKED
    floor_enter(vm, fp, code);
#endif
    return fp;
}

// The number of argument cells of a call whose callee (or receiver) is at
// sp[1]: the count, or minus the count (array literals pass -n to Array).
// The arguments must lie within the calling frame's cells.
uint32_t call_count(ScriptVM* vm, ScriptValue* sp, ScriptValue* fp, const uint32_t* pc) {
    const ScriptValue& count = sp[2];
    // Counts the cells between the count cell and the frame cells, which are the most arguments
    // the caller can have pushed. With fp - 4 equal to sp + 5, that is 3. A negative result makes
    // the test below fail for every count.
    int64_t available = (fp - 4) - (sp + 2);
    if (count.tag != TagInteger || count.u.i > available || count.u.i < -available)
        raise_at(vm, sp, pc, kUnimplemented);
    // The range check has already bounded the count on both sides, so neither the negation nor the
    // narrowing can overflow.
    return (uint32_t)(count.u.i < 0 ? -count.u.i : count.u.i);
}

// Invariant at every collection check: whatever the loop still needs lies in
// a stack cell above sp (the collector scans sp + 1 to the stack's end) or
// is reachable from a root; a handler pushes its result before it checks.
void collect(ScriptVM* vm, ScriptValue* fp, ScriptValue* sp, const uint32_t* pc) {
    vm->sp = sp;
    vm->resume_position = pc;
    heap_collect(vm, fp, sp);
    // The threshold follows the live size, so a large live heap does not
    // collect at every check; it never drops below the initial threshold.
    size_t adapted = vm->heap.bytes_in_use * 2;
    // A threshold of 0 makes the comparison in CHECK_GC true every time, which is how collecting
    // at every check is done.
    vm->heap.threshold = vm->collect_at_every_check ? 0 : (adapted > kHeapThreshold ? adapted : kHeapThreshold);
    if (vm->hook) {
        // The hook runs after the collection, with sp and pc saved. A nonzero answer becomes a
        // script error, so collect may leave by an exception and callers must have their stack in
        // order beforehand.
        int answer = vm->hook(2, vm->hook_data);
        if (answer) vm_raise_message(vm, "hook break %d", answer);
    }
}

void drop_try_records(ScriptVM* vm, const Run* run, int n) {
    // The chain runs from innermost to outermost. Stopping at the first record with another owner
    // protects the try blocks of an enclosing run, even when n is larger than the number of
    // records this run has. A negative n removes nothing.
    while (n-- > 0 && vm->error_chain && vm->error_chain->owner == run) {
        ErrorJumpRecord* r = vm->error_chain;
        vm->error_chain = r->outer;
        delete r;
    }
}

// Try blocks left by a return without their end instruction.
void drop_frame_try_records(ScriptVM* vm, const Run* run, const ScriptValue* fp) {
    // Comparing the frame as well as the owner keeps the caller's try blocks in the same run,
    // since those must stay active after the return.
    while (vm->error_chain && vm->error_chain->owner == run && vm->error_chain->saved_fp == fp) {
        ErrorJumpRecord* r = vm->error_chain;
        vm->error_chain = r->outer;
        delete r;
    }
}

// The two add opcodes change the payload of any cell but one that points
// into the heap, which an image must not be able to forge.
bool is_heap_tag(int32_t tag) {
    return tag == TagString || tag == TagArray || tag == TagObject || tag == TagHostObject || tag == TagFunction;
}

// Copies a cell in its two parts. Operators write a result's tag and payload
// as two stores; a 16-byte load of that cell right afterwards cannot be
// forwarded from them and stalls, so the hot moves between the stack and
// the locals and arguments copy this way.
inline void copy_cell(ScriptValue* to, const ScriptValue* from) {
    to->tag = from->tag;
    to->u.bits = from->u.bits;
}

// Null until the frame has entered a with block, hence the null test in each loop over the list.
WithList* frame_with_list(const ScriptValue* fp) { return (WithList*)fp[-2].u.p; }

// Host method procedure on a receiver. The result goes to the free cell
// (the slot), which the collector sees while the procedure runs; the caller
// pushes it when the answer is true.
bool ask_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* slot,
                ScriptValue* args, const uint32_t* pc) {
    // A missing class or method procedure counts as not answered, so callers can go straight on to
    // their next lookup.
    if (!cls || !cls->method) return false;
    *slot = value_undefined();
    // Treats the slot as occupied while the procedure runs, which places it in the range the
    // collector scans. The caller's own sp is not changed: on a false answer the cell is simply
    // free again.
    vm->sp = slot - 1;
    vm->resume_position = pc;
    return cls->method(vm, cls, instance, atom, slot, args) != 0;
}

// The function to run for a name looked up in a property object chain.
bool find_function(ScriptVM* vm, ScriptObject* props, uint32_t atom, ScriptValue* out) {
    // A property that exists but holds something other than a function gives false, the same as a
    // missing one. Null props are accepted, since an object or value may have no properties yet.
    return props && object_get_property(vm, props, atom, out) && out->tag == TagFunction;
}

// The loop's fast paths, shared by the plain and the fused handlers:
// integer and double operands answered as the operator functions would; false
// for any other operands, which the plain handlers pass to those functions.
#define FAST_ARITHMETIC(name, int_expr, double_expr)                                   \
    inline bool fast_##name(const ScriptValue& a, const ScriptValue& b, ScriptValue* r) { \
        double x, y;                                                                  \
        if (a.tag == TagInteger && b.tag == TagInteger) {                             \
            *r = value_int(int_expr);                                                 \
            return true;                                                              \
        }                                                                             \
        if (!value_number_pair(a, b, &x, &y)) return false;                           \
        *r = double_expr;                                                             \
        return true;                                                                  \
    }
// Two integers stay integers and wrap on overflow. A mixed pair such as 2 and 0.5 passes the
// integer test by and is computed as doubles.
FAST_ARITHMETIC(ADD, int_wrap_add(a.u.i, b.u.i), value_double(x + y))
FAST_ARITHMETIC(SUB, int_wrap_sub(a.u.i, b.u.i), value_double(x - y))
FAST_ARITHMETIC(MUL, int_wrap_mul(a.u.i, b.u.i), number_multiply(x, y))
#undef FAST_ARITHMETIC

#define FAST_INTEGER(name, int_expr)                                                   \
    inline bool fast_##name(const ScriptValue& a, const ScriptValue& b, ScriptValue* r) { \
        if (a.tag != TagInteger || b.tag != TagInteger) return false;                 \
        *r = value_int(int_expr);                                                     \
        return true;                                                                  \
    }
FAST_INTEGER(BIT_AND, a.u.i & b.u.i)
FAST_INTEGER(BIT_OR, a.u.i | b.u.i)
FAST_INTEGER(BIT_XOR, a.u.i ^ b.u.i)
FAST_INTEGER(SHL, int_shl(a.u.i, b.u.i))
FAST_INTEGER(SHR, int_shr(a.u.i, b.u.i))
#undef FAST_INTEGER

// An integer remainder by zero is the NaN value, which the operator makes.
inline bool fast_MOD(const ScriptValue& a, const ScriptValue& b, ScriptValue* r) {
    // Doubles are declined as well as a zero divisor, so 7.5 % 2 and 7 % 0 both reach the full
    // operator.
    if (a.tag != TagInteger || b.tag != TagInteger || b.u.i == 0) return false;
    *r = value_int(int_remainder(a.u.i, b.u.i));
    return true;
}

// Division has no integer form: integers divide as doubles.
inline bool fast_DIV(const ScriptValue& a, const ScriptValue& b, ScriptValue* r) {
    double x, y;
    // Two integers are accepted here too: 7 and 2 reach number_divide as 7.0 and 2.0.
    if (!value_number_pair(a, b, &x, &y)) return false;
    *r = number_divide(x, y);
    return true;
}

// Comparisons and equalities of two integers or two doubles; mixed pairs
// convert.
#define FAST_COMPARISON(name, rel)                                                     \
    inline bool fast_##name(const ScriptValue& a, const ScriptValue& b, bool* r) {     \
        if (a.tag == TagInteger && b.tag == TagInteger) *r = a.u.i rel b.u.i;          \
        else if (a.tag == TagDouble && b.tag == TagDouble) *r = a.u.d rel b.u.d;       \
        else return false;                                                            \
        return true;                                                                  \
    }
// Strict and loose equality share one body because the accepted pairs have equal tags. A pair such
// as 1 and 1.0 is declined and left to the full operator, which knows the difference. With a NaN
// operand the C++ operators give false, except for !=, which gives true.
FAST_COMPARISON(LT, <)
FAST_COMPARISON(GT, >)
FAST_COMPARISON(LE, <=)
FAST_COMPARISON(GE, >=)
FAST_COMPARISON(EQ, ==)
FAST_COMPARISON(NE, !=)
FAST_COMPARISON(STRICT_EQ, ==)
FAST_COMPARISON(STRICT_NE, !=)
#undef FAST_COMPARISON

struct RunGuard {
    ScriptVM* vm;
    // The depth tells the outermost run from nested ones. The destructor also runs when an
    // exception leaves the run, so the count stays right after an error that no try block here
    // handles.
    explicit RunGuard(ScriptVM* v) : vm(v) { vm->run_depth++; }
    ~RunGuard() { vm->run_depth--; }
};

}  // namespace

// Jumps through the label table with the low 8 bits of the instruction word and leaves pc on the
// following word, the first operand if there is one. Handlers end with this jump instead of going
// back to the top of the loop. Labels as values are a GNU extension.
#define DISPATCH() goto* labels[*pc++ & 0xFF]
// Reads one word and advances pc. Operands are signed, so unsigned uses such as atoms cast the
// result back.
#define OPERAND() ((int32_t)*pc++)
// Must come before a call that can raise, warn, collect or run other code, since such code sees
// the stack only through vm->sp.
#define SAVE() (vm->sp = sp, vm->resume_position = pc)
// Placed after a handler has pushed its result and dropped its operands. A heap value held only in
// a C++ local at this point would not be seen by the collector.
#define CHECK_GC()                                                                \
    do {                                                                          \
        QV_ASSERT(depth_within_frame(vm, fp, sp));                                \
        if (vm->heap.bytes_in_use >= vm->heap.threshold) collect(vm, fp, sp, pc); \
    } while (0)
// Stores into the free cell and then moves sp down, so sp points at a free cell again afterwards.
#define PUSH(v) (*sp-- = (v))
// Only backward jumps are charged, because a loop cannot repeat without one. The offset counts
// words from the current pc, after the operand was read. The macro evaluates its argument more
// than once, so an operand has to be read into a variable first.
#define TAKE_JUMP(offset)                                                          \
    do {                                                                           \
        if ((offset) < 0 && --vm->jump_budget == 0) budget_exhausted(vm, sp, pc);         \
        pc += (offset);                                                            \
    } while (0)
#define TOP sp[1]
#define SECOND sp[2]
// Member access keeps a slot hint (object_slot_at_hint) in the upper 24 bits
// of its opcode word, which dispatch ignores; read and written after the
// atom operand.
#define SLOT_HINT() (pc[-2] >> 8)
// Rewrites the instruction in place and keeps its opcode byte: slot 5 gives the word (5 << 8) |
// opcode. Slots of 2^24 and above do not fit and are skipped. A negative slot turns into a huge
// unsigned number and is skipped by the same test. The slot expression is evaluated once, so it
// may be the call that does the work.
#define REMEMBER_SLOT(slot)                                                                 \
    do {                                                                                    \
        uint64_t remembered = (uint64_t)(slot);                                             \
        if (remembered < (1u << 24))                                                        \
            const_cast<uint32_t*>(pc)[-2] = (pc[-2] & 0xFF) | (uint32_t)(remembered << 8);  \
    } while (0)
// A local or argument cell; the decoder gives slots as byte offsets.
#define SLOT(offset) (*(ScriptValue*)((char*)fp + (int32_t)(offset)))

// One loop activation. The callee cell holds `function`, or a new function
// record for code when there is none (it keeps the code alive while it runs).
static int execute(ScriptVM* vm, const ScriptValue* this_value, ScriptFunction* function, FunctionCode* code,
                   uint32_t cells, ScriptValue* args) {
    QV_ASSERT(!vm->in_collection);  // every way into a run is a host entry, which refuses then
    RunGuard guard(vm);
    Run run;
    ScriptValue* const entry_sp = vm->sp;
    ScriptValue* sp = vm->sp;
    // cells counts args[0], which is not read because the count cell takes its place. Raising 0 to
    // 1 keeps cells - 1 from wrapping around.
    if (cells == 0) cells = 1;
    // The host's vector must fit before anything is pushed.
    if ((size_t)(sp - vm->stack_base) < (size_t)cells + 2 + kFrameMargin) raise_at(vm, sp, nullptr, "stack overflow");
    // The pushes come to cells + 2: the callee, cells - 1 arguments, the count and `this`, which
    // is the amount checked above.
    PUSH(value_function(function ? function : function_new(vm, code)));
    // Goes from last to first so that args[1] ends up next to the count, as in a call made by
    // script code. With cells 3 the cells from the top are `this`, the count 2, args[1], args[2]
    // and the callee. A null vector gives undefined arguments.
    for (uint32_t i = cells - 1; i >= 1; i--) PUSH(args ? args[i] : value_undefined());
    PUSH(value_int(cells - 1));
    PUSH(this_value ? *this_value : value_null());
    // The null caller marks the bottom frame, and op_RETURN_TOP ends the run when it finds it. An
    // error up to this point is raised outside the try below and goes straight to whoever started
    // the run.
    ScriptValue* fp = enter_frame(vm, sp, nullptr, nullptr, code, cells + 1);
    sp = fp - 4;
    const uint32_t* pc = code->words;

    // The dispatch table is built once: the opcodes are the contiguous codes
    // OPCODE_FIRST..OPCODE_LAST in table order, the fused opcodes follow them,
    // every other byte is invalid (the decoder guarantees that only valid
    // opcodes are dispatched).
    static_assert(opcode_table_is_contiguous(), "opcodes run from OPCODE_FIRST to OPCODE_LAST in order");
    static_assert(OPCODE_FIRST == 33 && FUSED_END == 205, "the invalid runs below match the opcode range");
#define INVALID_1 &&op_invalid,
#define INVALID_4 INVALID_1 INVALID_1 INVALID_1 INVALID_1
#define INVALID_16 INVALID_4 INVALID_4 INVALID_4 INVALID_4
// Expands one table row into the address of its handler, so a row without a matching op_ label
// does not compile.
#define VM_LABEL(code_, NAME, name, operand, effect, flow, check) &&op_##NAME,
#define FUSED_MOVE_LABELS &&op_FUSED_MOVE, &&op_FUSED_INC,
#define FUSED_ARITHMETIC_LABELS(op) \
    &&op_FUSED_##op##_FF, &&op_FUSED_##op##_KF, &&op_FUSED_##op##_F, &&op_FUSED_##op##_K, &&op_FUSED_##op##_I,
#define FUSED_COMPARISON_LABELS(op) \
    &&op_FUSED_##op##_FF_JF, &&op_FUSED_##op##_F_JF, &&op_FUSED_##op##_K_JF, &&op_FUSED_##op##_I_JF, &&op_FUSED_##op##_JF,
    // The position in this list is the opcode number: 33 invalid, 80 plain, 92 fused and 51
    // invalid entries make 256. When opcodes are added, the trailing invalid run has to shrink by
    // the same amount.
    static void* const labels[256] = {
        INVALID_16 INVALID_16 INVALID_1                                     // 0..32
        VM_OPCODE_TABLE(VM_LABEL)                                           // 33..112
        FUSED_MOVE_LABELS                                                   // 113..204
        VM_FUSED_ARITHMETIC(FUSED_ARITHMETIC_LABELS)
        VM_FUSED_COMPARISON(FUSED_COMPARISON_LABELS)
        INVALID_16 INVALID_16 INVALID_16 INVALID_1 INVALID_1 INVALID_1     // 205..255
    };
#undef FUSED_COMPARISON_LABELS
#undef FUSED_ARITHMETIC_LABELS
#undef FUSED_MOVE_LABELS
#undef VM_LABEL
#undef INVALID_16
#undef INVALID_4
#undef INVALID_1

    // Held outside the stack between the return and end_run, so it has to be pushed again before
    // anything may collect.
    ScriptValue result;
    // Goes round only after a caught error: the catch block resets sp, fp and pc, and the next
    // pass enters the try again and dispatches the handler's first instruction.
    for (;;) {
        try {
            DISPATCH();

        op_invalid:
        op_SLEEP:
            raise_at(vm, sp, pc, kUnimplemented);

        // Looks for the name in the frame's with targets, in list order, before it falls back on
        // the callee that is already on top of the stack. The first target that answers wins.
        op_CALL_SCOPED: {
            uint32_t atom = (uint32_t)OPERAND();
            uint32_t n = call_count(vm, sp, fp, pc);
            WithList* with = frame_with_list(fp);
            // Points at the count cell, so a host procedure finds its first argument at index 1,
            // just as in the vector of a host entry.
            ScriptValue* proc_args = sp + 2;
            for (uint32_t i = 0; with && i < with->count; i++) {
                ScriptValue target = with->items[i];
                ScriptValue fn;
                if (target.tag == TagHostObject) {
                    if (ask_method(vm, target.u.h->descriptor, target.u.h->instance, atom, sp, proc_args, pc)) {
                    // The procedure wrote its result into the free cell, so moving sp is all it
                    // takes to push it.
                    sp--;
                        CHECK_GC();
                        DISPATCH();
                    }
                    // For a host object only its method procedure is asked. Its properties are not
                    // searched here, unlike in op_CALL_MEMBER.
                    continue;
                }
                if (target.tag == TagObject) {
                    if (find_function(vm, target.u.o, atom, &fn)) {
                        // The callee cell becomes `this` for the new frame, so the function runs
                        // on the with target it was found in.
                        TOP = target;
                        fp = enter_frame(vm, sp, fp, pc, fn.u.f->code, n + 2);
                        sp = fp - 4;
                        pc = fn.u.f->code->words;
                        DISPATCH();
                    }
                    continue;
                }
                // Tags outside the class table have no type class and are passed over. The range
                // test must come before the lookup because the tag is the index.
                ClassDescriptor* cls = target.tag >= 0 && target.tag < (int32_t)kTypeClassSlots ? vm->type_classes[target.tag]
                                                                                        : nullptr;
                if (!cls) continue;
                if (ask_method(vm, cls, &with->items[i], atom, sp, proc_args, pc)) {
                    sp--;
                    CHECK_GC();
                    DISPATCH();
                }
                if (find_function(vm, value_own_properties(vm, target, false), atom, &fn)) {
                    TOP = target;
                    fp = enter_frame(vm, sp, fp, pc, fn.u.f->code, n + 2);
                    sp = fp - 4;
                    pc = fn.u.f->code->words;
                    DISPATCH();
                }
            }
            goto call_top;
        }

        op_CALL_VALUE: {
            // Called for its checks alone. The count is worked out again after call_top, because a
            // goto into this block may not skip an initialised declaration.
            call_count(vm, sp, fp, pc);
        call_top:
            uint32_t n = (uint32_t)(SECOND.u.i < 0 ? -SECOND.u.i : SECOND.u.i);
            ScriptValue callee = TOP;
            // A plain call has no receiver, so the cell that held the callee becomes a null
            // `this`.
            TOP = value_null();
            if (callee.tag == TagFunction) {
                fp = enter_frame(vm, sp, fp, pc, callee.u.f->code, n + 2);
                sp = fp - 4;
                pc = callee.u.f->code->words;
                DISPATCH();
            }
            if (callee.tag == TagHostObject && callee.u.h->descriptor && callee.u.h->descriptor->call) {
                ClassDescriptor* cls = callee.u.h->descriptor;
                ScriptValue* proc_args = sp + 2;
                // The result cell is pushed before SAVE, which makes it visible to the collector
                // during the call. proc_args was taken before this push and therefore still points
                // at the count.
                PUSH(value_undefined());
                SAVE();
                cls->call(vm, cls, callee.u.h->instance, sp + 1, proc_args);
                CHECK_GC();
                DISPATCH();
            }
            SAVE();
            vm_warn(vm, "Warning: call a undefined function");
            // Calling something that is not callable is only a warning. An undefined result is
            // pushed, so the stack has the same shape as after a successful call.
            PUSH(value_undefined());
            CHECK_GC();
            DISPATCH();
        }

        // The order of lookup depends on the receiver. Host objects and basic values ask their
        // class procedure first and then their properties, while a plain object tries its
        // properties first. The receiver stays on top of the stack and becomes `this`.
        op_CALL_MEMBER: {
            uint32_t atom = (uint32_t)OPERAND();
            uint32_t n = call_count(vm, sp, fp, pc);
            ScriptValue receiver = TOP;
            ScriptValue* proc_args = sp + 2;
            ScriptValue fn;
            bool found = false;
            if (receiver.tag == TagHostObject) {
                HostObject* h = receiver.u.h;
                if (ask_method(vm, h->descriptor, h->instance, atom, sp, proc_args, pc)) {
                    sp--;
                    CHECK_GC();
                    DISPATCH();
                }
                found = find_function(vm, h->properties, atom, &fn);
            } else if (receiver.tag == TagObject) {
                if (object_get_property(vm, receiver.u.o, atom, &fn)) {
                    // A property that is not a function still hides a class method of the same
                    // name: the class is not asked, and the call ends in the warning below.
                    found = fn.tag == TagFunction;
                } else if (ask_method(vm, vm->type_classes[TagObject], &sp[1], atom, sp, proc_args, pc)) {
                    sp--;
                    CHECK_GC();
                    DISPATCH();
                }
            } else if (receiver.tag == TagBoolean || value_is_numeric(receiver) || receiver.tag == TagString ||
                       receiver.tag == TagArray || receiver.tag == TagFunction) {
                // The instance passed for a basic value is the address of its stack cell, not a
                // host pointer.
                if (ask_method(vm, vm->type_classes[receiver.tag], &sp[1], atom, sp, proc_args, pc)) {
                    sp--;
                    CHECK_GC();
                    DISPATCH();
                }
                found = find_function(vm, value_own_properties(vm, receiver, false), atom, &fn);
            }
            if (found) {
                fp = enter_frame(vm, sp, fp, pc, fn.u.f->code, n + 2);
                sp = fp - 4;
                pc = fn.u.f->code->words;
                DISPATCH();
            }
            SAVE();
            vm_warn(vm, "Warning: unknown method \"%s\"", atom_name(vm, atom));
            PUSH(value_undefined());
            CHECK_GC();
            DISPATCH();
        }

        // The new object takes the place of the constructor, under the call's result. After the
        // constructor returns, the stack holds its return value on top and the object directly
        // below it.
        op_CONSTRUCT: {
            uint32_t n = call_count(vm, sp, fp, pc);
            ScriptValue ctor = TOP;
            ClassDescriptor* cls = nullptr;
            if (ctor.tag == TagHostObject) cls = ctor.u.h->descriptor;
            else if (ctor.tag >= 0 && ctor.tag < (int32_t)kTypeClassSlots) cls = vm->type_classes[ctor.tag];
            if (ctor.tag == TagFunction) {
                SAVE();
                ClassDescriptor* object_class = vm->type_classes[TagObject];
                // The object gets the function's own property object as its prototype, so members
                // put there are shared by the instances. SAVE comes first because this step and
                // the allocation leave the loop.
                ScriptObject* props =
                    function_properties(vm, ctor.u.f, object_class ? object_class->prototype : nullptr);
                TOP = value_object(object_new_with_proto(vm, props));
                fp = enter_frame(vm, sp, fp, pc, ctor.u.f->code, n + 2);
                sp = fp - 4;
                pc = ctor.u.f->code->words;
                DISPATCH();
            }
            if (cls && cls->construct) {
                SAVE();
                // The constructor cell becomes the output cell for the new instance. It is made
                // undefined first so that the collector finds a valid value there while the host
                // procedure runs.
                TOP = value_undefined();
                cls->construct(vm, cls, sp + 2, &sp[1]);
                // A script constructor leaves its return value above the object. This undefined
                // cell gives the host case the same layout, so the code that follows needs only
                // one form.
                PUSH(value_undefined());
                CHECK_GC();
                DISPATCH();
            }
            SAVE();
            vm_warn(vm, "Warning: invalid constructor");
            PUSH(value_null());
            CHECK_GC();
            DISPATCH();
        }

        op_RETURN_TOP: {
            // In a frame with nothing pushed, sp equals fp - 4 and TOP would be one of the frame
            // cells, so the result is undefined instead.
            result = sp + 1 <= fp - 4 ? TOP : value_undefined();
            drop_frame_try_records(vm, &run, fp);
            ScriptValue* caller = (ScriptValue*)fp[0].u.p;
            if (!caller) goto end_run;
            // The counts, the caller and the return address are read before fp moves and before
            // fp[0] is overwritten by the result.
            uint32_t present = frame_present(fp), added = frame_added(fp);
            const uint32_t* ret = (const uint32_t*)fp[-3].u.p;
            if (added) {
                // Undoes the widening. With present 3 and added 2, fp[1] to fp[3] move to fp[3] to
                // fp[5] and fp goes up by 2. The caller's cells are then where it pushed them, and
                // its own stack offsets are right again.
                memmove(fp + 1 + added, fp + 1, present * sizeof(ScriptValue));
                fp += added;
            }
            // The result lands directly above `this`, with the count and arguments still beneath
            // it. Removing them is left to later instructions.
            fp[0] = result;
            sp = fp - 1;
            fp = caller;
            pc = ret;
            DISPATCH();
        }

        // Ends the whole run even from an inner frame, whereas op_RETURN_TOP only goes back to the
        // caller while there is one.
        op_HALT:
            result = sp + 1 <= fp - 4 ? TOP : value_undefined();
            goto end_run;

        op_LOAD_SCOPED: {
            uint32_t atom = (uint32_t)OPERAND();
            WithList* with = frame_with_list(fp);
            ScriptValue value;
            // Saved before the loop because reading a property of a with target may leave the
            // interpreter and needs a current stack pointer.
            SAVE();
            for (uint32_t i = 0; with && i < with->count; i++) {
                if (vm_get_property(vm, with->items[i], atom, &value, sp, pc)) {
                    PUSH(value);
                    DISPATCH();
                }
            }
            value = vm->globals[atom];
            if (value.tag == TagUndefined) {
                // Whatever payload the global cell carried, the stack receives the standard
                // undefined value.
                value = value_undefined();
                if (vm->flags & kVmFlagUndefinedWarning)
                    vm_warn(vm, "Warning: using undefined variable \"%s\"", atom_name(vm, atom));
            }
            PUSH(value);
            DISPATCH();
        }

        op_LOAD_GLOBAL: {
            uint32_t atom = (uint32_t)OPERAND();
            ScriptValue value = vm->globals[atom];
            if (value.tag == TagUndefined) {
                value = value_undefined();
                if (vm->flags & kVmFlagUndefinedWarning) {
                    SAVE();
                    vm_warn(vm, "Warning: using undefined variable \"%s\"", atom_name(vm, atom));
                }
            }
            PUSH(value);
            DISPATCH();
        }

        op_STORE_SCOPED: {
            uint32_t atom = (uint32_t)OPERAND();
            // The value stays on the stack until the store is done, so it remains reachable while
            // a with target handles the assignment.
            ScriptValue value = TOP;
            WithList* with = frame_with_list(fp);
            SAVE();
            bool stored = false;
            for (uint32_t i = 0; with && i < with->count && !stored; i++)
                stored = vm_put_property(vm, with->items[i], atom, value, sp, pc) != 0;
            if (!stored) vm->globals[atom] = value.tag == TagUndefined ? value_undefined() : value;
            sp++;
            CHECK_GC();
            DISPATCH();
        }

        op_STORE_GLOBAL: {
            uint32_t atom = (uint32_t)OPERAND();
            // Popped at once, without SAVE or a collection check, because a plain write to the
            // global table neither calls out nor allocates.
            ScriptValue value = *++sp;
            vm->globals[atom] = value.tag == TagUndefined ? value_undefined() : value;
            DISPATCH();
        }

        op_DELETE_SCOPED: {
            uint32_t atom = (uint32_t)OPERAND();
            WithList* with = frame_with_list(fp);
            // Removes the name from the first with target that has it and stops there. Globals are
            // not touched. The top cell is overwritten with the undefined result, so the stack
            // depth stays the same.
            for (uint32_t i = 0; with && i < with->count; i++) {
                ScriptValue target = with->items[i];
                ScriptObject* o = target.tag == TagObject ? target.u.o
                                : target.tag == TagHostObject ? target.u.h->properties : nullptr;
                if (o && object_has_property(vm, o, atom)) {
                    object_delete_property(vm, o, atom);
                    break;
                }
            }
            TOP = value_undefined();
            DISPATCH();
        }

        op_RELEASE_GLOBAL: {
            uint32_t atom = (uint32_t)OPERAND();
            interp_release(vm, &vm->globals[atom]);
            TOP = value_undefined();
            DISPATCH();
        }
        op_RELEASE_LOCAL:
        op_RELEASE_ARG:
            interp_release(vm, &SLOT(OPERAND()));
            TOP = value_undefined();
            DISPATCH();

        op_ADD_2:
            // Works on the raw payload without looking at the number type. An integer cell holding
            // 5 becomes 7.
            if (!is_heap_tag(TOP.tag)) TOP.u.bits += 2;
            DISPATCH();
        op_ADD_1:
            if (!is_heap_tag(TOP.tag)) TOP.u.bits += 1;
            DISPATCH();

        op_JUMP_TRUE_BOOL: {
            int32_t offset = OPERAND();
            // Tests the low 32 bits of the payload and ignores the tag, so it relies on the cell
            // being a boolean, as comparisons leave it.
            if ((uint32_t)(*++sp).u.bits != 0) TAKE_JUMP(offset);
            DISPATCH();
        }
        op_JUMP_FALSE_BOOL: {
            int32_t offset = OPERAND();
            if ((uint32_t)(*++sp).u.bits == 0) TAKE_JUMP(offset);
            DISPATCH();
        }
        op_JUMP: {
            int32_t offset = OPERAND();
            TAKE_JUMP(offset);
            DISPATCH();
        }
        op_JUMP_TRUE: {
            int32_t offset = OPERAND();
            const ScriptValue& v = *++sp;
            // A cell tagged TagAtom takes neither this jump nor the one in op_JUMP_FALSE: both
            // fall through. v refers to a cell that is already popped but still intact, since
            // nothing is pushed before the test.
            if (v.tag != TagAtom && value_to_boolean(vm, v)) TAKE_JUMP(offset);
            DISPATCH();
        }
        op_JUMP_FALSE: {
            int32_t offset = OPERAND();
            const ScriptValue& v = *++sp;
            if (v.tag != TagAtom && !value_to_boolean(vm, v)) TAKE_JUMP(offset);
            DISPATCH();
        }

        op_THROW_TOP:
            SAVE();
            // Must not return, since the next handler follows directly. Control comes back through
            // the catch block if this run has a try record.
            vm_throw_value(vm, TOP);

        op_TRY_END:
            drop_try_records(vm, &run, OPERAND());
            DISPATCH();

        op_TRY_BEGIN: {
            int32_t offset = OPERAND();
            // Stores what is needed to resume: sp, fp and the position after the operand, to which
            // the handler offset is added. The non-throwing new turns a failed allocation into a
            // script error. A std::bad_alloc would pass the catch block, which takes only
            // VmUnwind.
            ErrorJumpRecord* r = new (std::nothrow)
                ErrorJumpRecord{vm->error_chain, &run, value_undefined(), sp, fp, pc, offset};
            if (!r) raise_at(vm, sp, pc, "Out of memory");
            vm->error_chain = r;
            DISPATCH();
        }

        op_WITH_END: {
            int32_t n = OPERAND();
            WithList* with = frame_with_list(fp);
            // Shortens the list but keeps it for later with blocks in the same frame. A negative
            // n, or one larger than the list, changes nothing.
            if (with && n >= 0 && (uint32_t)n <= with->count) with->count -= (uint32_t)n;
            DISPATCH();
        }
        op_WITH_BEGIN: {
            SAVE();
            WithList* with = with_list_append(vm, frame_with_list(fp), TOP);
            // The append may answer a different list, so the link is stored again each time. The
            // target is popped only afterwards and is reachable from the stack until then.
            fp[-2] = frame_link(with);
            sp++;
            DISPATCH();
        }

        op_LOAD_ARG_AT: {
            uint32_t total = frame_present(fp) + frame_added(fp);
            const ScriptValue& k = TOP;
            // Index 0 is `this`, 1 the count and 2 the first argument. Cells added by widening
            // count as well and read as undefined. A negative, too large or non-integer index
            // gives undefined instead of reading outside the frame.
            TOP = k.tag == TagInteger && k.u.i >= 0 && (uint64_t)k.u.i < total ? fp[1 + k.u.i] : value_undefined();
            DISPATCH();
        }
        op_ENSURE_ARGS: {
            int32_t n = OPERAND();
            sp++;
            // The total includes the cells of `this` and the count, so n has to include them too.
            // With a total of 3 and n 5, the frame is widened by 2.
            uint32_t total = frame_present(fp) + frame_added(fp);
            if (n > 0 && (uint32_t)n > total) {
                uint32_t k = (uint32_t)n - total;
                // Try blocks begun in this frame move with it.
                for (ErrorJumpRecord* r = vm->error_chain; r && r->owner == &run; r = r->outer) {
                    // Records of outer frames in this run stay as they are, because only the
                    // current frame moves. The loop has to run before widen_frame, as it
                    // recognises the records by the old fp.
                    if (r->saved_fp != fp) continue;
                    r->saved_fp -= k;
                    r->saved_sp -= k;
                }
                fp = widen_frame(fp, sp, k);
                // widen_frame gets sp by value, so the loop's copy is moved here by the same k.
                sp -= k;
#if QV_CHECKED
                floor_widened(vm, k);
#endif
            }
            DISPATCH();
        }
        op_RESERVE_LOCALS: {
            int32_t n = OPERAND();
            // Checked here because the number of locals is an operand. When this is the first
            // instruction of a frame, the first local is fp[-4], and with 16-byte cells its byte
            // offset is -64.
            if (sp - vm->stack_base < (ptrdiff_t)n + kFrameMargin) raise_at(vm, sp, pc, "stack overflow");
            for (int32_t i = 0; i < n; i++) PUSH(value_undefined());
            DISPATCH();
        }

        op_DELETE_ELEMENT:
            SAVE();
            interp_delete_element(vm, SECOND, TOP);
            // Both operands stay on the stack during the call and are then reduced to a single
            // undefined result.
            sp++;
            TOP = value_undefined();
            DISPATCH();
        op_DELETE_MEMBER: {
            uint32_t atom = (uint32_t)OPERAND();
            // Values other than plain objects are left alone without a warning, and the result is
            // undefined either way.
            if (TOP.tag == TagObject) object_delete_property(vm, TOP.u.o, atom);
            TOP = value_undefined();
            DISPATCH();
        }

        op_TYPE_OF:
            SAVE();
            value_typeof(vm, TOP, &TOP);
            CHECK_GC();
            DISPATCH();

// Operands the fast paths take stay in the loop; everything else converts.
// Only addition can allocate (text), so only it checks for collection.
#define NUMBER_BINARY(name, slow, check)                                           \
    op_##name : {                                                                  \
        ScriptValue r;                                                             \
        if (fast_##name(SECOND, TOP, &r)) {                                        \
            sp++;                                                                  \
            TOP = r;                                                               \
            DISPATCH();                                                            \
        }                                                                          \
        SAVE();                                                                    \
        slow(vm, SECOND, TOP, &r);                                                 \
        sp++;                                                                      \
        TOP = r;                                                                   \
        if (check) CHECK_GC();                                                     \
        DISPATCH();                                                                \
    }
        // The slow operators take their operands by reference from the stack, so the result goes
        // to a separate variable and is stored only after the operator has finished. The check
        // argument is a constant, so the operators marked false do no collection test.
        NUMBER_BINARY(ADD, value_add, true)
        NUMBER_BINARY(SUB, value_sub, false)
        NUMBER_BINARY(MUL, value_mul, false)
        NUMBER_BINARY(DIV, value_div, false)
        NUMBER_BINARY(MOD, value_mod, false)
        NUMBER_BINARY(BIT_AND, value_bit_and, false)
        NUMBER_BINARY(BIT_OR, value_bit_or, false)
        NUMBER_BINARY(BIT_XOR, value_bit_xor, false)
        NUMBER_BINARY(SHL, value_shl, false)
        NUMBER_BINARY(SHR, value_shr, false)
#undef NUMBER_BINARY

        op_USHR: {
            // Has no fast path, so integers go through the operator function too.
            SAVE();
            ScriptValue r;
            value_ushr(vm, SECOND, TOP, &r);
            SECOND = r;
            sp++;
            DISPATCH();
        }

#define COMPARE(name, rel)                                                         \
    op_##name : {                                                                  \
        bool r;                                                                    \
        if (!fast_##name(SECOND, TOP, &r)) {                                       \
            SAVE();                                                                \
            r = value_relational(vm, rel, SECOND, TOP);                            \
        }                                                                          \
        sp++;                                                                      \
        TOP = value_bool(r);                                                       \
        DISPATCH();                                                                \
    }
        // The result is always a boolean cell, which is what the jumps that test raw payload bits
        // need.
        COMPARE(LT, RelLess)
        COMPARE(GT, RelGreater)
        COMPARE(LE, RelLessEqual)
        COMPARE(GE, RelGreaterEqual)
#undef COMPARE

        // Fused runs (fuse.h). pc is at the word after the fused opcode; a
        // handler that does the run skips the run's remaining words, one
        // that meets other operands runs the run's first instruction.
#define IMMEDIATE() value_int((int32_t)pc[-1] >> 8)
#define FUSED_ARITHMETIC(name)                                                     \
    op_FUSED_##name##_FF : { /* load a; load b; op: 5 words */                     \
        ScriptValue r;                                                             \
        if (!fast_##name(SLOT(pc[0]), SLOT(pc[2]), &r)) goto op_LOAD_LOCAL;        \
        PUSH(r);                                                                   \
        pc += 4;                                                                   \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_KF : { /* push_const k; load b; op: 5 words */               \
        ScriptValue r;                                                             \
        if (!fast_##name(vm->constants[pc[0]], SLOT(pc[2]), &r)) goto op_PUSH_CONST; \
        PUSH(r);                                                                   \
        pc += 4;                                                                   \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_F : { /* load b; op: 3 words */                              \
        ScriptValue r;                                                             \
        if (!fast_##name(TOP, SLOT(pc[0]), &r)) goto op_LOAD_LOCAL;                \
        TOP = r;                                                                   \
        pc += 2;                                                                   \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_K : { /* push_const k; op: 3 words */                        \
        ScriptValue r;                                                             \
        if (!fast_##name(TOP, vm->constants[pc[0]], &r)) goto op_PUSH_CONST;       \
        TOP = r;                                                                   \
        pc += 2;                                                                   \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_I : { /* push_N; op: 2 words */                              \
        ScriptValue r, n = IMMEDIATE();                                            \
        if (!fast_##name(TOP, n, &r)) {                                            \
            PUSH(n);                                                               \
            DISPATCH();                                                            \
        }                                                                          \
        TOP = r;                                                                   \
        pc += 1;                                                                   \
        DISPATCH();                                                                \
    }
        VM_FUSED_ARITHMETIC(FUSED_ARITHMETIC)
#undef FUSED_ARITHMETIC

        // The comparison's jump offset is relative to the end of the run.
#define FUSED_COMPARISON(name)                                                     \
    op_FUSED_##name##_FF_JF : { /* load a; load b; op; jump_false_bool: 7 words */ \
        bool r;                                                                    \
        if (!fast_##name(SLOT(pc[0]), SLOT(pc[2]), &r)) goto op_LOAD_LOCAL;        \
        pc += 6;                                                                   \
        if (!r) TAKE_JUMP((int32_t)pc[-1]);                                        \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_F_JF : { /* load b; op; jump_false_bool: 5 words */          \
        bool r;                                                                    \
        if (!fast_##name(TOP, SLOT(pc[0]), &r)) goto op_LOAD_LOCAL;                \
        sp++;                                                                      \
        pc += 4;                                                                   \
        if (!r) TAKE_JUMP((int32_t)pc[-1]);                                        \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_K_JF : { /* push_const k; op; jump_false_bool: 5 words */    \
        bool r;                                                                    \
        if (!fast_##name(TOP, vm->constants[pc[0]], &r)) goto op_PUSH_CONST;       \
        sp++;                                                                      \
        pc += 4;                                                                   \
        if (!r) TAKE_JUMP((int32_t)pc[-1]);                                        \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_I_JF : { /* push_N; op; jump_false_bool: 4 words */          \
        bool r;                                                                    \
        ScriptValue n = IMMEDIATE();                                               \
        if (!fast_##name(TOP, n, &r)) {                                            \
            PUSH(n);                                                               \
            DISPATCH();                                                            \
        }                                                                          \
        sp++;                                                                      \
        pc += 3;                                                                   \
        if (!r) TAKE_JUMP((int32_t)pc[-1]);                                        \
        DISPATCH();                                                                \
    }                                                                              \
    op_FUSED_##name##_JF : { /* op; jump_false_bool: 3 words */                    \
        bool r;                                                                    \
        if (!fast_##name(SECOND, TOP, &r)) goto op_##name;                         \
        sp += 2;                                                                   \
        pc += 2;                                                                   \
        if (!r) TAKE_JUMP((int32_t)pc[-1]);                                        \
        DISPATCH();                                                                \
    }
        VM_FUSED_COMPARISON(FUSED_COMPARISON)
#undef FUSED_COMPARISON
#undef IMMEDIATE

        op_FUSED_MOVE:  // load a; store b: 4 words
            // pc[0] is the source slot, pc[1] the word of the store instruction and pc[2] the
            // target slot. The value does not pass over the stack.
            copy_cell(&SLOT(pc[2]), &SLOT(pc[0]));
            pc += 3;
            DISPATCH();
        op_FUSED_INC: {  // load a; push_1; add; store a: 6 words
            ScriptValue& cell = SLOT(pc[0]);
            ScriptValue r;
            // Doubles take this path too, so 1.5 becomes 2.5. For any other operand pc still
            // points at the slot of the load, and the run is carried out as separate instructions
            // from there.
            if (!fast_ADD(cell, value_int(1), &r)) goto op_LOAD_LOCAL;
            cell = r;
            pc += 5;
            DISPATCH();
        }

#define EQUALITY(name, test, negate)                                               \
    op_##name : {                                                                  \
        bool r;                                                                    \
        if (!fast_##name(SECOND, TOP, &r)) {                                       \
            SAVE();                                                                \
            r = test != negate;                                                    \
        }                                                                          \
        sp++;                                                                      \
        TOP = value_bool(r);                                                       \
        DISPATCH();                                                                \
    }
        // The slow test is evaluated only when the fast path declines. NE and STRICT_NE use the
        // same equality with the answer reversed, so the two forms cannot disagree.
        EQUALITY(EQ, value_loose_equal(vm, SECOND, TOP), false)
        EQUALITY(NE, value_loose_equal(vm, SECOND, TOP), true)
        EQUALITY(STRICT_EQ, value_strict_equal(SECOND, TOP), false)
        EQUALITY(STRICT_NE, value_strict_equal(SECOND, TOP), true)
#undef EQUALITY
        op_NOT:
            TOP = value_bool(value_not(TOP));
            DISPATCH();
        op_NEG:
            // Wraps instead of overflowing: the smallest integer is its own negation. Other values
            // go through the operator function.
            if (TOP.tag == TagInteger) TOP.u.i = int_wrap_sub(0, TOP.u.i);
            else {
                SAVE();
                ScriptValue r;
                value_neg(vm, TOP, &r);
                TOP = r;
            }
            DISPATCH();

        op_NEXT_KEY: {
            SAVE();
            // The item goes to a local first because both operand cells are still being read. The
            // depth stays the same: the item replaces the second cell and the flag replaces the
            // top, ready for a conditional jump.
            ScriptValue item;
            bool more = interp_next_key(vm, SECOND, TOP, &item);
            SECOND = item;
            TOP = value_bool(more);
            DISPATCH();
        }
        op_STORE_ELEMENT:
            // A non-null cell means the element can be overwritten in place. Every other case
            // takes the general store, which may call out and therefore needs SAVE.
            if (ScriptValue* cell = array_packed_store_cell(SECOND, TOP)) {
                copy_cell(cell, &sp[3]);
            } else {
                SAVE();
                interp_store_element(vm, SECOND, TOP, sp[3]);
            }
            // Pops both operands and the value, so a store leaves nothing on the stack. The value
            // at sp[3] stays reachable until the store has been made.
            sp += 3;
            CHECK_GC();
            DISPATCH();
        op_LOAD_ELEMENT: {
            if (const ScriptValue* cell = array_packed_cell(SECOND, TOP)) {
                // The result replaces the lower of the two operand cells. cell was found before sp
                // moves, and nothing between the lookup and the copy can collect the array it
                // points into.
                sp++;
                copy_cell(&TOP, cell);
                DISPATCH();
            }
            SAVE();
            ScriptValue r;
            interp_load_element(vm, SECOND, TOP, &r);
            sp++;
            TOP = r;
            DISPATCH();
        }
        op_STORE_MEMBER: {
            uint32_t atom = (uint32_t)OPERAND();
            if (TOP.tag == TagObject) {
                ScriptObject* o = TOP.u.o;
                // The hint is only a guess left by an earlier run of this instruction, perhaps
                // with another object. A null answer means it does not fit, and the full lookup is
                // made and its slot remembered.
                if (ScriptValue* cell = object_slot_at_hint(o, atom, SLOT_HINT())) {
                    copy_cell(cell, &SECOND);
                } else {
                    SAVE();
                    // The store itself happens inside the macro argument. pc does not change
                    // during the call, so pc[-2] is still this instruction's opcode word.
                    REMEMBER_SLOT(object_put_property(vm, o, atom, SECOND));
                }
            } else {
                SAVE();
                interp_store_member(vm, TOP, atom, SECOND);
            }
            sp += 2;
            CHECK_GC();
            DISPATCH();
        }
        op_LOAD_MEMBER: {
            uint32_t atom = (uint32_t)OPERAND();
            if (TOP.tag == TagObject) {
                ScriptObject* o = TOP.u.o;
                if (ScriptValue* cell = object_slot_at_hint(o, atom, SLOT_HINT())) {
                    copy_cell(&TOP, cell);
                    DISPATCH();
                }
                SAVE();
                ScriptValue r;
                int64_t own;
                // r is used even when the lookup fails, so a missing property still gives a value
                // after the warning. Unlike the warning for globals, this one does not depend on a
                // flag.
                if (!object_get_property_at(vm, o, atom, &r, &own))
                    vm_warn(vm, "Warning: using undefined property \"%s\"", atom_name(vm, atom));
                // A negative own means there is no slot in this object to remember, and the old
                // hint stays.
                if (own >= 0) REMEMBER_SLOT(own);
                TOP = r;
                DISPATCH();
            }
            SAVE();
            ScriptValue r;
            interp_load_member(vm, TOP, atom, &r);
            TOP = r;
            DISPATCH();
        }

        op_STORE_LOCAL:
        op_STORE_ARG:
            // One handler serves locals and arguments, because the sign of the byte offset tells
            // them apart: locals lie below fp, arguments above it.
            copy_cell(&SLOT(OPERAND()), ++sp);
            DISPATCH();
        op_LOAD_LOCAL:
        op_LOAD_ARG:
            // Also the fallback of fused runs that begin with a load. They arrive with pc on the
            // slot operand, just as after a normal dispatch.
            copy_cell(sp--, &SLOT(OPERAND()));
            DISPATCH();

        op_PUSH_INT:
            PUSH(value_int(OPERAND()));
            DISPATCH();
        op_PUSH_3: PUSH(value_int(3)); DISPATCH();
        op_PUSH_2: PUSH(value_int(2)); DISPATCH();
        op_PUSH_1: PUSH(value_int(1)); DISPATCH();
        op_PUSH_0: PUSH(value_int(0)); DISPATCH();
        op_PUSH_UNDEFINED: PUSH(value_undefined()); DISPATCH();
        op_PUSH_FALSE: PUSH(value_bool(false)); DISPATCH();
        op_PUSH_TRUE: PUSH(value_bool(true)); DISPATCH();
        op_PUSH_NULL: PUSH(value_null()); DISPATCH();
        // Fused runs that begin with a constant come here when their fast path declines, with pc
        // on the constant index.
        op_PUSH_CONST: {
            uint32_t index = (uint32_t)OPERAND();
            PUSH(vm->constants[index]);
            DISPATCH();
        }

        op_ROTATE: {
            int32_t n = OPERAND();
            // Moves the top cell down to depth n. With n 3, cells a b c counted from the top
            // become b c a. Values from -1 to 1 change nothing.
            if (n >= 2) {
                ScriptValue t = TOP;
                memmove(sp + 1, sp + 2, (size_t)(n - 1) * sizeof(ScriptValue));
                sp[n] = t;
            } else if (n <= -2) {
                // The reverse movement: the cell at depth m comes to the top. With n -3, b c a
                // becomes a b c again.
                int32_t m = -n;
                ScriptValue t = sp[m];
                memmove(sp + 2, sp + 1, (size_t)(m - 1) * sizeof(ScriptValue));
                TOP = t;
            }
            DISPATCH();
        }
        op_SWAP: {
            ScriptValue t = TOP;
            TOP = SECOND;
            SECOND = t;
            DISPATCH();
        }
        op_POP_UNDER: {
            int32_t n = OPERAND();
            // Keeps the top cell and drops the n cells below it. After a call with one argument, n
            // 3 removes `this`, the count and the argument and leaves only the result.
            ScriptValue t = TOP;
            sp += n;
            TOP = t;
            DISPATCH();
        }
        op_POP_N:
            sp += OPERAND();
            DISPATCH();
        op_POP:
            sp++;
            DISPATCH();
        op_DUP: {
            copy_cell(sp, sp + 1);
            sp--;
            DISPATCH();
        }
        op_NOP:
            DISPATCH();

        end_run:
            // Only the outermost run collects at its end; nested runs called
            // by host procedures leave that to the checks.
            if (vm->run_depth == 1) {
                *sp-- = result;
                // The result was just pushed because a C++ local is invisible to the collector.
                // The hook may raise in here, so the VM's result and stack pointer are set only
                // afterwards.
                collect(vm, fp, sp, pc);
                sp++;
            }
            vm->result = result;
            // Drops everything the run pushed at once, including the callee and the arguments
            // copied from the host.
            vm->sp = entry_sp;
            return 1;
        } catch (const VmUnwind&) {
            ErrorJumpRecord* r = vm->error_chain;
            // The innermost record belongs to another run or there is none, so this run is
            // abandoned. The exception goes on through the host procedure that started it, and the
            // guard lowers the run depth.
            if (!r || r->owner != &run) throw;
            // Restoring sp and fp abandons any deeper frames and temporaries without unwinding
            // them one by one. The thrown value is then pushed as the handler's operand.
            sp = r->saved_sp;
            fp = r->saved_fp;
            pc = r->resume_position + r->handler_offset;
            PUSH(r->thrown);
            // Unlinked before the handler runs, so an error raised inside the handler goes to the
            // next outer record and not back to the same one.
            vm->error_chain = r->outer;
            delete r;
        }
    }
}

// Starts a run for a function value held by the host. args[0] is reserved and cells includes it,
// so two arguments are passed as cells 3 in args[1] and args[2]. A null this_value becomes the
// script's null.
int vm_run_callback(ScriptVM* vm, const ScriptValue* this_value, const ScriptValue& callee, uint32_t cells,
                    ScriptValue* args) {
    if (callee.tag != TagFunction) {
        // Reported by message and a zero answer, without raising, so a caller has to test the
        // return value. Errors inside the function leave as an exception if no try block of the
        // run takes them.
        snprintf(vm->message, kVmMessageSize, "Warning: call a undefined function");
        return 0;
    }
    return execute(vm, this_value, callee.u.f, callee.u.f->code, cells, args);
}

int vm_execute(ScriptVM* vm, const ScriptValue* this_value, FunctionCode* code, uint32_t cells, ScriptValue* args) {
    // With no function given, the run makes a new function record on each call and keeps it in the
    // callee cell.
    return execute(vm, this_value, nullptr, code, cells, args);
}
