// `struct` declarations (compiled to an assignment of their Struct XML type
// text) and `dllimport` declarations (compiled to a Dll.registerFunction
// call, see the code generator).
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/parser.h"

// A link in one hash chain of declared structures. It lives in the arena and keeps the name
// pointer without copying the text.
struct StructName {
    const char* name;
    StructName* next;
};

// Multiply-by-31 hash cut down to a chain index; the mask works because the chain count, 32, is a
// power of two. "ab" gives 97 * 31 + 98 = 3105, chain 1.
static unsigned name_chain(const char* name) {
    unsigned hash = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) hash = hash * 31 + *p;
    return hash & (STRUCT_NAME_CHAINS - 1);
}

static bool struct_name_known(CompileContext* ctx, const char* name) {
    for (StructName* entry = ctx->struct_names[name_chain(name)]; entry; entry = entry->next)
        if (strcmp(entry->name, name) == 0) return true;
    return false;
}

// Adds at the head of the chain without looking for duplicates; the caller checks
// struct_name_known first.
static void struct_name_add(CompileContext* ctx, const char* name) {
    StructName* entry = arena_new<StructName>(&ctx->arena);
    unsigned chain = name_chain(name);
    entry->name = name;
    entry->next = ctx->struct_names[chain];
    ctx->struct_names[chain] = entry;
}

// Builds a string literal node whose text lives in the arena, so the std::string may be a
// temporary. Each byte becomes one 16-bit unit with no decoding, and the extra zeroed unit
// terminates the text.
static SyntaxNode* string_node(CompileContext* ctx, const std::string& ascii) {
    LiteralText* text = arena_new<LiteralText>(&ctx->arena);
    char16_t* units = arena_array<char16_t>(&ctx->arena, ascii.size() + 1);
    // The cast keeps bytes from 0x80 up from being sign-extended into large unit values.
    for (size_t i = 0; i < ascii.size(); i++) units[i] = (unsigned char)ascii[i];
    text->units = units;
    text->length = ascii.size();
    SyntaxNode* node = node_new(ctx, NODE_STRING);
    node->static_type = TYPE_STRING;
    node->text = text;
    return node;
}

// ---- types ----

static bool is_integer_word(const char* word) {
    // These are the only words that may follow "unsigned".
    static const char* const words[] = {"char", "short", "long", "int", "int64"};
    for (const char* w : words)
        if (strcmp(word, w) == 0) return true;
    return false;
}

static bool is_base_word(const char* word) {
    static const char* const words[] = {"float", "double", "pointer", "String", "Boolean"};
    for (const char* w : words)
        if (strcmp(word, w) == 0) return true;
    return is_integer_word(word);
}

// [unsigned] type [*] as a type text ("unsigned long*", "POINT"); empty when
// the input is no type.
static std::string parse_type_text(CompileContext* ctx) {
    // Tokens read before a mismatch are not put back, so callers treat an empty result as a syntax
    // error rather than trying another reading.
    std::string text;
    if (parse_peek_kind(ctx) != TOK_NAME) return text;
    const char* word = parse_next_token(ctx).name;
    if (strcmp(word, "unsigned") == 0) {
        if (parse_peek_kind(ctx) != TOK_NAME) return text;
        word = parse_next_token(ctx).name;
        if (!is_integer_word(word)) return text;
        // The prefix is stored only once an integer word has followed, so the failing returns
        // above still give an empty text.
        text = "unsigned ";
    } else if (!is_base_word(word) && !struct_name_known(ctx, word)) {
        return text;
    }
    text += word;
    // At most one star is taken; a second one is left for the caller, which expects a name there.
    if (parse_accept(ctx, '*')) text += '*';
    return text;
}

// ---- struct ----

static bool parse_member_tail(CompileContext* ctx, const char** name, std::string& count_attribute) {
    // Reads the part after a member's type: a name, an optional array size and an optional
    // semicolon. "buf[4];" sets the name to buf and count_attribute to ' count="4"'; without
    // brackets the attribute is left as passed in.
    if (parse_peek_kind(ctx) != TOK_NAME) return false;
    *name = parse_next_token(ctx).name;
    if (parse_accept(ctx, '[')) {
        if (parse_peek_kind(ctx) != TOK_INTEGER) return false;
        int32_t count = (int32_t)parse_next_token(ctx).integer;
        // An array size must be a positive integer literal; zero is rejected.
        if (count <= 0 || !parse_accept(ctx, ']')) return false;
        count_attribute = " count=\"" + std::to_string(count) + "\"";
    }
    parse_accept(ctx, ';');
    return true;
}

// Declared ahead because nested structures and member lists call each other.
static std::string parse_members(CompileContext* ctx);

// Handles a structure written inline as a member. 'struct { int x; } p[2];' becomes '<p
// type="struct" count="2"><x type="int"></x></p>', and a star after the brace changes the type to
// "struct*". The member's name comes last in the source but first in the XML, so the inner members
// are collected before the element is built.
static bool parse_nested_struct(CompileContext* ctx, const char** name, std::string& xml) {
    parse_next_token(ctx); // struct
    if (!parse_accept(ctx, '{')) syntax_error(ctx, "missing { after structure");
    std::string members = parse_members(ctx);
    const char* type = parse_accept(ctx, '*') ? "struct*" : "struct";
    std::string count;
    if (!parse_member_tail(ctx, name, count)) return false;
    xml = std::string("<") + *name + " type=\"" + type + "\"" + count + ">" + members + "</" + *name + ">";
    return true;
}

static bool parse_struct_member(CompileContext* ctx, const char** name, std::string& xml) {
    if (parse_peek_kind(ctx) == KW_STRUCT) return parse_nested_struct(ctx, name, xml);
    std::string type = parse_type_text(ctx);
    std::string count;
    if (type.empty() || !parse_member_tail(ctx, name, count)) return false;
    xml = std::string("<") + *name + " type=\"" + type + "\"" + count + "></" + *name + ">";
    return true;
}

// Members up to and including the closing brace.
static std::string parse_members(CompileContext* ctx) {
    std::string xml;
    // Names seen at this level only, so a nested structure may reuse a name from the one around
    // it.
    std::vector<const char*> names;
    while (!parse_accept(ctx, '}')) {
        const char* name = nullptr;
        std::string member;
        // Each nested structure recurses through here, so the stack is checked before every
        // member.
        compile_check_stack(ctx);
        if (!parse_struct_member(ctx, &name, member)) syntax_error(ctx, "invalid structure member");
        for (const char* seen : names)
            if (strcmp(seen, name) == 0) syntax_error(ctx, "structure member redefined");
        names.push_back(name);
        xml += member;
    }
    return xml;
}

// Answers null with nothing consumed when the next token is not "struct", so the caller can go on
// to parse something else. Otherwise it returns a statement or raises a syntax error.
SyntaxNode* parse_struct_declaration(CompileContext* ctx) {
    if (parse_peek_kind(ctx) != KW_STRUCT) return nullptr;
    parse_next_token(ctx);
    if (!parse_accept(ctx, '{')) syntax_error(ctx, "missing { after structure");
    std::string members = parse_members(ctx);
    if (parse_peek_kind(ctx) != TOK_NAME) syntax_error(ctx, "structure must have a name");
    const char* name = parse_next_token(ctx).name;
    if (struct_name_known(ctx, name)) syntax_error(ctx, "structure redefined");
    // Registered only after the members are parsed, so a structure cannot use its own name as a
    // member type, not even as a pointer. Later declarations in the same compilation can.
    struct_name_add(ctx, name);
    parse_accept(ctx, ';');

    // NAME = "<NAME type="struct">...</NAME>" as an expression statement.
    SyntaxNode* target = node_new(ctx, NODE_NAME);
    target->name = name;
    SyntaxNode* assign = node_new(ctx, NODE_ASSIGN);
    assign->op = '=';
    assign->a = target;
    // For 'struct { int x; } P;' the assigned text is '<P type="struct"><x type="int"></x></P>'.
    assign->b = string_node(ctx, std::string("<") + name + " type=\"struct\">" + members + "</" + name + ">");
    SyntaxNode* statement = node_new(ctx, NODE_EXPRESSION_STATEMENT);
    statement->a = assign;
    return statement;
}

// ---- dllimport ----

static bool is_call_type(const char* word) {
    static const char* const words[] = {"stdcall", "cdecl", "pascal", "fastcall"};
    for (const char* w : words)
        if (strcmp(word, w) == 0) return true;
    return false;
}

static std::string parse_return_type(CompileContext* ctx) {
    // "void" is accepted only here, which keeps it out of members and parameters.
    if (parse_accept(ctx, KW_VOID)) return parse_accept(ctx, '*') ? "void*" : "void";
    return parse_type_text(ctx);
}

// Parameter types until `)`, linked last first.
static SyntaxNode* parse_parameter_types(CompileContext* ctx, int* count) {
    SyntaxNode* list = nullptr;
    *count = 0;
    while (!parse_accept(ctx, ')')) {
        std::string type = parse_type_text(ctx);
        if (type.empty()) syntax_error(ctx, "invalid argument type");
        if (parse_peek_kind(ctx) == TOK_NAME) parse_next_token(ctx); // a parameter name, ignored
        SyntaxNode* node = string_node(ctx, type);
        // Prepending reverses the order: "(int a, long b)" gives the list long, int with a count
        // of 2. Code that walks the list must expect the last parameter first.
        node->next = list;
        list = node;
        (*count)++;
        if (parse_accept(ctx, ',')) continue;
        if (parse_peek_kind(ctx) != ')') syntax_error(ctx, "missing , after argument");
    }
    return list;
}

// Fills one node for the code generator: a is the library, b the return type, c the reversed
// parameter types with their count, name the function, name2 the alias and name3 the call type. As
// with structures, null means the declaration did not start here and nothing was consumed.
SyntaxNode* parse_dllimport(CompileContext* ctx) {
    if (parse_peek_kind(ctx) != KW_DLLIMPORT) return nullptr;
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_DLLIMPORT);

    Token library = parse_next_token(ctx);
    // A bare word becomes a name node and a quoted one a string node, so the library can be given
    // as an expression name or a literal.
    if (library.kind == TOK_NAME) {
        node->a = node_new(ctx, NODE_NAME);
        node->a->name = library.name;
    } else if (library.kind == TOK_STRING) {
        node->a = node_new(ctx, NODE_STRING);
        node->a->text = library.string;
    } else {
        syntax_error(ctx, "invalid dll name");
    }

    Token convention = parse_next_token(ctx);
    if (convention.kind != TOK_NAME || !is_call_type(convention.name))
        syntax_error(ctx, "invalid call type; a valid call type must be either stdcall, cdecl, pascal, or fastcall");
    node->name3 = convention.name;

    std::string return_type = parse_return_type(ctx);
    if (return_type.empty()) syntax_error(ctx, "invalid return type");
    node->b = string_node(ctx, return_type);

    Token name = parse_next_token(ctx);
    if (name.kind != TOK_NAME) syntax_error(ctx, "invalid function name");
    node->name = name.name;
    if (!parse_accept(ctx, '(')) syntax_error(ctx, "missing ( after function name");
    node->c = parse_parameter_types(ctx, &node->count);

    // The alias is optional; name2 is assigned only when "as" is present.
    if (parse_accept(ctx, KW_AS)) {
        Token alias = parse_next_token(ctx);
        if (alias.kind != TOK_NAME) syntax_error(ctx, "invalid alias name of the imported function");
        node->name2 = alias.name;
    }
    parse_accept(ctx, ';');
    return node;
}
