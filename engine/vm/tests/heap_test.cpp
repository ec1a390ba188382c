/*
 * Checks the garbage-collected heap from block sizes up to whole object graphs. The first tests
 * look at rounding, splitting, merging and byte counts through raw heap_alloc blocks. The later
 * ones build script objects, drop or keep references, collect, and then read the survivors back.
 * Several allocate again after the collection, so that a live block freed by mistake would be
 * likely to be overwritten and noticed.
 */
#include <random>
#include <set>

#include "engine/vm/array.h"
#include "engine/vm/check.h"
#include "engine/vm/class.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "engine/vm/tests/vm_fixture.h"

using HeapTest = VmTest;

// Passes the current stack pointer, as the tests call this outside a running script.
static void collect(ScriptVM* vm) { heap_collect(vm, nullptr, vm->sp); }

TEST_F(HeapTest, SizeClassesAndRounding) {
    // The expected values fit floor(log2(n)) - 2: 4 gives 0, 8 gives 1, and 28 counts as 16 and
    // gives 2. For 2^30 that would be 28, but the classes stop at 19.
    EXPECT_EQ(heap_size_class(4), 0u);
    EXPECT_EQ(heap_size_class(8), 1u);
    EXPECT_EQ(heap_size_class(28), 2u);
    EXPECT_EQ(heap_size_class(1u << 30), 19u);
    EXPECT_EQ(heap_block_size(heap_alloc(vm, 0)), (size_t)kHeapMinBlock);
    EXPECT_EQ(heap_block_size(heap_alloc(vm, 9)), 16u);
    // Every block's data is 8-byte aligned, so doubles and 64-bit integers
    // stored in it are aligned.
    for (size_t n : {1, 3, 12, 24, 100}) EXPECT_EQ((uintptr_t)heap_alloc(vm, n) % 8, 0u);
}

TEST_F(HeapTest, LargeRequestGetsItsOwnChunk) {
    size_t before = vm->heap.total_bytes;
    // 200000 is rounded up to the next power of two, 262144. The heap grows by just that block
    // plus one chunk header and one block header, so nothing else shares the chunk.
    void* block = heap_alloc(vm, 200000);
    EXPECT_EQ(heap_block_size(block), 262144u);
    EXPECT_EQ(vm->heap.total_bytes - before, 262144u + kHeapChunkHeader + kHeapBlockHeader);
    EXPECT_EQ(protect([&] { heap_alloc(vm, kHeapMaxRequest + 1); }), 0);
    EXPECT_STREQ(vm->message, "Runtime error: Out of memory");
}

TEST_F(HeapTest, SplitAndMerge) {
    // A free block of 64 split for a request of 32 leaves the rest, less one
    // header, as a free block right after it.
    char* big = (char*)heap_alloc(vm, 64);
    heap_free(vm, big);
    char* small = (char*)heap_alloc(vm, 32);
    // The same address shows that the freed block was reused, which the arithmetic on the rest
    // below relies on.
    ASSERT_EQ(small, big);
    char* rest = big + 32 + kHeapBlockHeader;
    // The second header is paid out of the free part, so the rest is smaller than 32 bytes and
    // falls into class 2.
    EXPECT_EQ(heap_block_size(rest), 64 - 32 - kHeapBlockHeader);
    EXPECT_EQ(heap_size_class(heap_block_size(rest)), 2u);
    // Two adjacent garbage blocks merge into one that spans the header
    // between them.
    // Blocks of a size no free list holds yet come out back to back.
    const size_t n = 4096;
    ScriptValue before, after;
    array_new(&before, vm, 0);
    char* keep1 = (char*)heap_alloc(vm, n);
    char* a = (char*)heap_alloc(vm, n);
    char* b = (char*)heap_alloc(vm, n);
    char* keep2 = (char*)heap_alloc(vm, n);
    // The merge check needs the four blocks to be neighbours, so stop here if the heap placed them
    // otherwise.
    ASSERT_EQ(a, keep1 + n + kHeapBlockHeader);
    ASSERT_EQ(b, a + n + kHeapBlockHeader);
    ASSERT_EQ(keep2, b + n + kHeapBlockHeader);
    // Keep the neighbours alive as element cells are kept: through a string
    // whose text is the block.
    before = value_string((ScriptString*)heap_alloc(vm, sizeof(ScriptString)));
    *before.u.s = ScriptString{0, (char16_t*)keep1, (uint32_t)(n / 2), nullptr};
    after = value_string((ScriptString*)heap_alloc(vm, sizeof(ScriptString)));
    *after.u.s = ScriptString{0, (char16_t*)keep2, (uint32_t)(n / 2), nullptr};
    // The roots hold the two strings, and through them keep1 and keep2. Nothing refers to a and b,
    // so they are the garbage between two live blocks, and the merged block cannot grow beyond
    // them.
    TemporaryRoots roots(vm);
    roots.add(&before);
    roots.add(&after);
    collect(vm);
    // The header of b becomes usable space: 4096 + header + 4096 bytes.
    EXPECT_EQ(heap_block_size(a), n + kHeapBlockHeader + n);
}

TEST_F(HeapTest, InUseBytesAfterCollectionMatchReachableBlocks) {
    // Collect first, so that the baseline contains no garbage left by setting up the VM.
    collect(vm);
    size_t baseline = vm->heap.bytes_in_use;
    for (int i = 0; i < 1000; i++) object_new(vm);  // garbage
    ScriptObject* kept = object_new(vm);
    vm_global(vm, "kept") = value_object(kept);
    collect(vm);
    // Headers are not part of bytes_in_use: the count rises by the data size of the one kept
    // object.
    EXPECT_EQ(vm->heap.bytes_in_use, baseline + heap_block_size(kept));
}

// Random object graphs against a reference model of reachability.
TEST_F(HeapTest, RandomGraphsKeepExactlyTheReachable) {
    // The fixed seed makes every run build the same graphs, so a failure can be repeated.
    std::mt19937 rng(7);
    uint32_t next_atom = atom_intern(vm, "next");
    uint32_t id_atom = atom_intern(vm, "id");
    for (int round = 0; round < 20; round++) {
        const int n = 200;
        std::vector<ScriptObject*> nodes;
        std::vector<std::vector<int>> edges(n);
        ScriptValue list;
        array_new(&list, vm, 0);
        vm_global(vm, "all") = list;  // keeps everything while building
        for (int i = 0; i < n; i++) {
            nodes.push_back(object_new(vm));
            array_add_element(vm, list, value_object(nodes.back()), i);
            object_put_property(vm, nodes[i], id_atom, value_int(i));
        }
        for (int i = 0; i < n; i++) {
            int k = (int)(rng() % 3);
            for (int e = 0; e < k; e++) {
                int target = (int)(rng() % n);
                edges[i].push_back(target);
                // Up to two edges per node, under the number keys 2 and 3. The first target is
                // also stored under a name, so both kinds of key get traced without changing what
                // is reachable.
                object_put_by_key(vm, nodes[i], value_int(2 + e), value_object(nodes[target]));
            }
            if (!edges[i].empty()) object_put_property(vm, nodes[i], next_atom, value_object(nodes[edges[i][0]]));
        }
        // Both draws may pick the same node; the set then holds a single root.
        std::set<int> roots = {(int)(rng() % n), (int)(rng() % n)};
        ScriptValue root_array;
        array_new(&root_array, vm, 0);
        int r = 0;
        for (int root : roots) array_add_element(vm, root_array, value_object(nodes[root]), r++);
        // Replacing the list drops the reference that kept all nodes alive; from here only the
        // chosen roots count.
        vm_global(vm, "all") = root_array;
        std::set<int> reachable;
        std::vector<int> work(roots.begin(), roots.end());
        while (!work.empty()) {
            int v = work.back();
            work.pop_back();
            // A node already seen is skipped, which ends the walk on cycles.
            if (!reachable.insert(v).second) continue;
            for (int t : edges[v]) work.push_back(t);
        }
        // Stays set for the remaining rounds, so their graphs are built with it on.
        vm->collect_at_every_check = true;
        collect(vm);
        for (int i = 0; i < n; i++) {
            // An unreachable node's memory may already be reused, so its pointer must not be read.
            if (!reachable.count(i)) continue;
            ScriptValue id;
            ASSERT_EQ(object_get_property(vm, nodes[i], id_atom, &id), 1);
            ASSERT_EQ(id.u.i, i);
            ASSERT_TRUE(heap_is_marked(nodes[i]) == 0);
        }
        // Allocating over the garbage must not disturb the survivors.
        for (int i = 0; i < n; i++) object_new_with_proto(vm, nullptr);
        for (int i : reachable) {
            ScriptValue id;
            object_get_property(vm, nodes[i], id_atom, &id);
            ASSERT_EQ(id.u.i, i);
        }
    }
}

TEST_F(HeapTest, DeepListDoesNotExhaustTheNativeStack) {
    uint32_t next = atom_intern(vm, "next");
    ScriptObject* head = object_new(vm);
    vm_global(vm, "head") = value_object(head);
    ScriptObject* tail = head;
    // Each object is reachable only through the one before it. Marking that recursed per link
    // would need a million nested calls.
    for (int i = 0; i < 1000000; i++) {
        ScriptObject* o = object_new(vm);
        object_put_property(vm, tail, next, value_object(o));
        tail = o;
    }
    collect(vm);
    EXPECT_EQ(heap_is_marked(tail), 0);  // survived, mark cleared
    ScriptValue v;
    EXPECT_EQ(object_get_property(vm, head, next, &v), 1);
}

TEST_F(HeapTest, TemporaryRootsAndResultCellSurvive) {
    ScriptValue building = value_object(object_new(vm));
    object_put_property(vm, building.u.o, atom_intern(vm, "v"), value_int(5));
    vm->result = str("result text");
    {
        // The object is known only to a native local, so its address must be registered for the
        // collection. The string needs no entry, since vm->result is a root itself.
        TemporaryRoots roots(vm);
        roots.add(&building);
        collect(vm);
        for (int i = 0; i < 100; i++) object_new(vm);
    }
    ScriptValue v;
    EXPECT_EQ(object_get_property(vm, building.u.o, atom_intern(vm, "v"), &v), 1);
    EXPECT_EQ(v.u.i, 5);
    EXPECT_EQ(text_of(vm->result), "result text");
}

TEST_F(HeapTest, RootListKeepsValues) {
    ScriptObject* held = object_new(vm);
    object_put_property(vm, held, atom_intern(vm, "v"), value_int(1));
    RootNode* node = vm_root_add(vm, value_object(held));
    EXPECT_EQ(node->check, kRootNodeCheck);
    collect(vm);
    for (int i = 0; i < 100; i++) object_new(vm);
    ScriptValue v;
    EXPECT_EQ(object_get_property(vm, held, atom_intern(vm, "v"), &v), 1);
    // Removing the node ends the protection, and the pointer is no longer accepted as a root node.
    vm_root_remove(vm, node);
    EXPECT_FALSE(vm_root_is_valid(vm, node));
}

#if QV_CHECKED
// Checked builds stop at a collection that finds a mark left from before:
// it would skip that block's children and free them.
TEST_F(HeapTest, CheckedBuildsStopAtAStaleMark) {
    ScriptObject* o = object_new(vm);
    vm_global(vm, "o") = value_object(o);
    heap_mark_block(o);
    // The death test runs the collection in a child process, so the mark set by hand is still
    // there in this one. It has to be cleared before teardown.
    EXPECT_DEATH(collect(vm), "invariant broken");
    heap_clear_marks(vm);
}
#endif
