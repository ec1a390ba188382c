// Expressions, from the comma expression down to the primary expressions.
// Every two-operand level is left-associative; assignment is
// right-associative.
#include <cstring>

#include "engine/compiler/lexer.h"
#include "engine/compiler/parser.h"

// The noreturn mark lets a test such as if (!right) invalid_expression(ctx) guard the code after
// it, which uses the node without a further null check.
[[noreturn]] static void invalid_expression(CompileContext* ctx) { syntax_error(ctx, "invalid expression"); }

// Turns the null by which a rule says it does not start here into a syntax error, so whatever
// comes back is a usable node.
static SyntaxNode* require(CompileContext* ctx, SyntaxNode* node, const char* message) {
    if (!node) syntax_error(ctx, message);
    return node;
}

static SyntaxNode* binary_node(CompileContext* ctx, int kind, int op, SyntaxNode* left, SyntaxNode* right) {
    SyntaxNode* node = node_new(ctx, kind);
    node->op = op;
    node->a = left;
    node->b = right;
    return node;
}

// ---- primary expressions ----

// `(` assignment expressions `)`, linked last first. Answers the count.
static int parse_arguments(CompileContext* ctx, SyntaxNode** list) {
    parse_next_token(ctx); // (
    int count = 0;
    // The empty list is taken before the loop, which demands an argument in each round. So f(a,)
    // fails: after the comma, require finds no expression at the closing parenthesis.
    if (parse_accept(ctx, ')')) return 0;
    for (;;) {
        SyntaxNode* argument = require(ctx, parse_assignment_expression(ctx), "invalid expression");
        // f(a, b, c) leaves *list at c, which links to b and then to a.
        argument->next = *list;
        *list = argument;
        count++;
        if (parse_accept(ctx, ',')) continue;
        if (parse_accept(ctx, ')')) return count;
        syntax_error_at(ctx, parse_peek_token(ctx).line, "missing ) after argument list");
    }
}

static void add_item(SyntaxNode* list_owner, SyntaxNode* item) {
    item->next = list_owner->a; // linked last first
    list_owner->a = item;
    list_owner->count++;
}

// Every comma that does not directly follow an element adds a hole, and a
// `]` that directly follows a comma adds one more.
static SyntaxNode* parse_array_literal(CompileContext* ctx) {
    SyntaxNode* array = node_new(ctx, NODE_ARRAY);
    array->static_type = TYPE_ARRAY;
    // [1,,3] counts three items: the first comma follows an element and adds nothing, the second
    // adds the hole. [1,] counts two, because the bracket follows a comma, and [,] counts two
    // holes.
    bool after_element = false, after_comma = false;
    for (;;) {
        if (parse_accept(ctx, ']')) {
            if (after_comma) add_item(array, node_new(ctx, NODE_EMPTY));
            return array;
        }
        if (parse_accept(ctx, ',')) {
            if (!after_element) add_item(array, node_new(ctx, NODE_EMPTY));
            after_element = false;
            after_comma = true;
            continue;
        }
        add_item(array, require(ctx, parse_assignment_expression(ctx), "invalid expression"));
        int next = parse_peek_kind(ctx);
        // The comma or bracket is only peeked at, so the next round still sees it and can update
        // the two flags.
        if (next != ',' && next != ']') syntax_error(ctx, "missing ] after element list");
        after_element = true;
        after_comma = false;
    }
}

static SyntaxNode* parse_object_literal(CompileContext* ctx) {
    SyntaxNode* object = node_new(ctx, NODE_OBJECT);
    object->static_type = TYPE_OBJECT;
    if (parse_accept(ctx, '}')) return object;
    for (;;) {
        Token key = parse_next_token(ctx);
        if (key.kind != TOK_INTEGER && key.kind != TOK_STRING && key.kind != TOK_NAME)
            syntax_error(ctx, "invalid property id");
        SyntaxNode* property = node_new(ctx, NODE_EMPTY);
        property->op = key.kind;
        if (key.kind == TOK_INTEGER)
            property->integer = (int32_t)key.integer;
        else if (key.kind == TOK_STRING)
            property->text = key.string;
        else
            property->name = key.name;
        if (!parse_accept(ctx, ':')) syntax_error(ctx, "missing : after property id");
        property->a = require(ctx, parse_assignment_expression(ctx), "invalid expression");
        add_item(object, property);
        if (parse_accept(ctx, ',')) {
            // A comma may end the list: {a: 1,} holds one property and, unlike an array literal,
            // gains no hole. {,} fails, since a comma is no property id.
            if (parse_accept(ctx, '}')) return object;
            continue;
        }
        if (parse_accept(ctx, '}')) return object;
        syntax_error(ctx, "missing } after property list");
    }
}

static SyntaxNode* literal_node(CompileContext* ctx, int kind, int type) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, kind);
    node->static_type = type;
    return node;
}

static SyntaxNode* parse_primary(CompileContext* ctx) {
    const Token& next = parse_peek_token(ctx);
    switch (next.kind) {
    case '(': {
        parse_next_token(ctx);
        SyntaxNode* inner = parse_comma_expression(ctx);
        if (!inner || !parse_accept(ctx, ')')) invalid_expression(ctx);
        // No node marks the parentheses: (a) = 1 reaches the assignment check as plain a, while
        // (a, b) comes back as a COMMA node.
        return inner;
    }
    case '/': {
        // Where an operand is due, a slash opens a regular expression; division is matched in
        // parse_multiplicative, after an operand. The slash is consumed and the lexer then reads
        // the rest as a literal, with no token peeked at in between.
        parse_next_token(ctx);
        SyntaxNode* node = node_new(ctx, NODE_REGEX);
        node->static_type = TYPE_REGEX;
        node->regex = lex_read_regex_literal(ctx);
        return node;
    }
    case '[': parse_next_token(ctx); return parse_array_literal(ctx);
    case '{': parse_next_token(ctx); return parse_object_literal(ctx);
    case TOK_INTEGER: {
        Token t = parse_next_token(ctx);
        SyntaxNode* node = node_new(ctx, NODE_INTEGER);
        node->static_type = TYPE_INTEGER;
        node->integer = t.integer;
        return node;
    }
    case TOK_DOUBLE: {
        Token t = parse_next_token(ctx);
        SyntaxNode* node = node_new(ctx, NODE_DOUBLE);
        node->static_type = TYPE_DOUBLE;
        node->number = t.number;
        return node;
    }
    case TOK_STRING: {
        Token t = parse_next_token(ctx);
        SyntaxNode* node = node_new(ctx, NODE_STRING);
        node->static_type = TYPE_STRING;
        node->text = t.string;
        return node;
    }
    case TOK_NAME: {
        Token t = parse_next_token(ctx);
        SyntaxNode* node = node_new(ctx, NODE_NAME);
        node->name = t.name;
        return node;
    }
    case KW_THIS: return literal_node(ctx, NODE_THIS, TYPE_NONE);
    case KW_NULL: return literal_node(ctx, NODE_NULL, TYPE_NULL);
    case KW_TRUE: return literal_node(ctx, NODE_TRUE, TYPE_BOOLEAN);
    case KW_FALSE: return literal_node(ctx, NODE_FALSE, TYPE_BOOLEAN);
    case KW_UNDEFINED: return literal_node(ctx, NODE_UNDEFINED, TYPE_NONE);
    // Nothing has been consumed, and the levels above pass the null up with the token still
    // unread. parse_assignment_expression relies on that to find a waiting function keyword.
    default: return nullptr;
    }
}

// ---- member, call and new ----

static SyntaxNode* parse_member_or_call(CompileContext* ctx, bool allow_calls);

// The class is parsed with calls switched off, so the first argument list goes to new and not to a
// call of the class. In new A(1, 2).b(3) the node takes A and two arguments; the caller's loop
// then adds the member b and its call. Without parentheses, as in new B, the node gets no
// arguments.
static SyntaxNode* parse_new(CompileContext* ctx) {
    parse_next_token(ctx); // new
    SyntaxNode* node = node_new(ctx, NODE_NEW);
    node->a = require(ctx, parse_member_or_call(ctx, false), "invalid expression");
    if (parse_peek_kind(ctx) == '(') node->count = parse_arguments(ctx, &node->b);
    return node;
}

static SyntaxNode* parse_member_or_call(CompileContext* ctx, bool allow_calls) {
    // new new new x recurses between this method and parse_new without passing the checks in
    // parse_unary and parse_assignment_expression, so depth has to be checked here too.
    compile_check_stack(ctx);
    SyntaxNode* node = parse_peek_kind(ctx) == KW_NEW ? parse_new(ctx) : parse_primary(ctx);
    if (!node) return nullptr;
    // Each suffix wraps what was built so far: a.b[0](1) becomes a CALL of an INDEX of a MEMBER of
    // a.
    for (;;) {
        int next = parse_peek_kind(ctx);
        if (next == '.') {
            parse_next_token(ctx);
            Token name = parse_next_token(ctx);
            if (name.kind != TOK_NAME) syntax_error(ctx, "illegal identifier");
            SyntaxNode* member = node_new(ctx, NODE_MEMBER);
            member->name = name.name;
            member->a = node;
            node = member;
        } else if (next == '[') {
            parse_next_token(ctx);
            SyntaxNode* index = node_new(ctx, NODE_INDEX);
            index->a = node;
            // The brackets start a fresh expression, so calls are allowed inside them even under
            // new: in new a[f()](1), f is called for the index and (1) belongs to new.
            index->b = require(ctx, parse_comma_expression(ctx), "invalid expression");
            if (!parse_accept(ctx, ']')) syntax_error(ctx, "missing ] in index expression");
            node = index;
        } else if (next == '(' && allow_calls) {
            SyntaxNode* call = node_new(ctx, NODE_CALL);
            call->a = node;
            call->count = parse_arguments(ctx, &call->b);
            node = call;
        } else {
            return node;
        }
    }
}

// ---- unary and postfix ----

static bool is_reference(const SyntaxNode* node) {
    return node->kind == NODE_NAME || node->kind == NODE_MEMBER || node->kind == NODE_INDEX;
}

// Only names, members and elements can be assigned; anything else would
// leave the stack unbalanced.
static void require_reference(CompileContext* ctx, const SyntaxNode* target) {
    if (!is_reference(target)) syntax_error(ctx, "invalid assignment target");
}

static SyntaxNode* parse_postfix(CompileContext* ctx) {
    SyntaxNode* operand = parse_member_or_call(ctx, true);
    if (!operand) return nullptr;
    const Token& next = parse_peek_token(ctx);
    if (next.kind != OP_TOK_INC && next.kind != OP_TOK_DEC) return operand;
    if (next.line != ctx->line) {
        // On a later line it starts the next statement.
        if (ctx->flags & COMPILE_WARN_MISSING_SEMICOLON) compile_warning(ctx, ctx->line, "missing ;");
        return operand;
    }
    Token op = parse_next_token(ctx);
    // The target is checked after the line test: f()++ is an error, but f() with ++x on the next
    // line is two statements.
    require_reference(ctx, operand);
    SyntaxNode* node = node_new(ctx, NODE_POSTFIX);
    node->op = op.kind;
    node->a = operand;
    return node;
}

// Prefix operators nest by recursion, the one nearest the operand innermost: -!x is minus applied
// to !x. Postfix forms bind tighter, so +n++ is plus applied to n++.
static SyntaxNode* parse_unary(CompileContext* ctx) {
    compile_check_stack(ctx);
    int kind = parse_peek_kind(ctx);
    switch (kind) {
    case '!':
    case '+':
    case '-':
    case '~':
    case KW_DELETE:
    case KW_TYPEOF:
    case KW_VOID:
    case OP_TOK_INC:
    case OP_TOK_DEC: {
        parse_next_token(ctx);
        SyntaxNode* node = node_new(ctx, NODE_UNARY);
        node->op = kind;
        node->a = require(ctx, parse_unary(ctx), "invalid expression");
        // ++-x is refused, as its operand is a UNARY node. The other operators take any operand,
        // so delete 1 parses.
        if (kind == OP_TOK_INC || kind == OP_TOK_DEC) require_reference(ctx, node->a);
        if (kind == '!') node->static_type = TYPE_BOOLEAN;
        return node;
    }
    default: return parse_postfix(ctx);
    }
}

// ---- binary levels ----

typedef SyntaxNode* (*ParseLevel)(CompileContext*);

// Parses one precedence level: operand is the next tighter level, ops a list of token kinds ended
// by 0. Folding into left inside the loop makes the level left-associative: a - b - c becomes (a -
// b) - c. A missing first operand answers null with nothing consumed; a missing right one is an
// error, because the operator is already gone.
static SyntaxNode* parse_binary_level(CompileContext* ctx, ParseLevel operand, const int* ops, int kind, int type) {
    SyntaxNode* left = operand(ctx);
    if (!left) return nullptr;
    for (;;) {
        int next = parse_peek_kind(ctx);
        bool match = false;
        for (const int* op = ops; *op; op++) match = match || *op == next;
        if (!match) return left;
        parse_next_token(ctx);
        SyntaxNode* right = operand(ctx);
        if (!right) invalid_expression(ctx);
        left = binary_node(ctx, kind, next, left, right);
        left->static_type = type;
    }
}

static SyntaxNode* parse_multiplicative(CompileContext* ctx) {
    static const int ops[] = {'*', '/', '%', 0};
    return parse_binary_level(ctx, parse_unary, ops, NODE_MULTIPLICATIVE, TYPE_NONE);
}
// Precedence comes from which level each one names as its operand. For 2 + 3 * 4 - 5, the right
// operand of + is read by parse_multiplicative as 3 * 4, and the loop then gives (2 + (3 * 4)) -
// 5.
static SyntaxNode* parse_additive(CompileContext* ctx) {
    static const int ops[] = {'+', '-', 0};
    return parse_binary_level(ctx, parse_multiplicative, ops, NODE_ADDITIVE, TYPE_NONE);
}
static SyntaxNode* parse_shift(CompileContext* ctx) {
    static const int ops[] = {OP_TOK_SHL, OP_TOK_SHR, OP_TOK_USHR, 0};
    return parse_binary_level(ctx, parse_additive, ops, NODE_SHIFT, TYPE_NONE);
}
static SyntaxNode* parse_relational(CompileContext* ctx) {
    static const int ops[] = {'<', '>', OP_TOK_LE, OP_TOK_GE, 0};
    return parse_binary_level(ctx, parse_shift, ops, NODE_RELATIONAL, TYPE_BOOLEAN);
}
static SyntaxNode* parse_equality(CompileContext* ctx) {
    static const int ops[] = {OP_TOK_EQ, OP_TOK_NE, OP_TOK_STRICT_EQ, OP_TOK_STRICT_NE, 0};
    return parse_binary_level(ctx, parse_relational, ops, NODE_EQUALITY, TYPE_BOOLEAN);
}
// Equality binds tighter than &, so a & b == c is a & (b == c). The three bitwise levels share one
// node kind and are told apart by op.
static SyntaxNode* parse_bit_and(CompileContext* ctx) {
    static const int ops[] = {'&', 0};
    return parse_binary_level(ctx, parse_equality, ops, NODE_BITWISE, TYPE_NONE);
}
static SyntaxNode* parse_bit_xor(CompileContext* ctx) {
    static const int ops[] = {'^', 0};
    return parse_binary_level(ctx, parse_bit_and, ops, NODE_BITWISE, TYPE_NONE);
}
static SyntaxNode* parse_bit_or(CompileContext* ctx) {
    static const int ops[] = {'|', 0};
    return parse_binary_level(ctx, parse_bit_xor, ops, NODE_BITWISE, TYPE_NONE);
}

static SyntaxNode* parse_logical(CompileContext* ctx, ParseLevel operand, int op) {
    SyntaxNode* left = operand(ctx);
    if (!left) return nullptr;
    while (parse_accept(ctx, op)) {
        SyntaxNode* right = operand(ctx);
        if (!right) invalid_expression(ctx);
        // Worked out before left is replaced by the new node. The result counts as boolean when
        // both sides do: a < b && !c is typed, a < b && c is not.
        bool boolean = left->static_type == TYPE_BOOLEAN && right->static_type == TYPE_BOOLEAN;
        left = binary_node(ctx, NODE_LOGICAL, op, left, right);
        left->static_type = boolean ? TYPE_BOOLEAN : TYPE_NONE;
    }
    return left;
}

static SyntaxNode* parse_logical_and(CompileContext* ctx) { return parse_logical(ctx, parse_bit_or, OP_TOK_AND); }
static SyntaxNode* parse_logical_or(CompileContext* ctx) { return parse_logical(ctx, parse_logical_and, OP_TOK_OR); }

// Both arms are assignment expressions, so a ? b : c ? d : e nests to the right, and in a ? b : c
// = 2 the assignment belongs to the else arm.
static SyntaxNode* parse_conditional(CompileContext* ctx) {
    SyntaxNode* condition = parse_logical_or(ctx);
    if (!condition || !parse_accept(ctx, '?')) return condition;
    SyntaxNode* node = node_new(ctx, NODE_CONDITIONAL);
    node->a = condition;
    node->b = require(ctx, parse_assignment_expression(ctx), "invalid expression");
    if (!parse_accept(ctx, ':')) syntax_error(ctx, "missing : in conditional expression");
    node->c = require(ctx, parse_assignment_expression(ctx), "invalid expression");
    return node;
}

// ---- assignment and comma ----

static bool is_assignment_operator(int kind) {
    // Relies on the token order: a kind placed between OP_TOK_MUL_ASSIGN and OP_TOK_SHL_ASSIGN
    // counts as an assignment operator. The two right shifts lie outside that range and are named
    // one by one.
    return kind == '=' || (kind >= OP_TOK_MUL_ASSIGN && kind <= OP_TOK_SHL_ASSIGN) || kind == OP_TOK_SHR_ASSIGN ||
           kind == OP_TOK_USHR_ASSIGN;
}

// Kinds the grammar lets stand before an assignment operator.
static bool may_precede_assignment(int kind) {
    // Wider than is_reference, which decides the error given. 1 = x passes here and then fails as
    // an invalid assignment target. a + b = c does not pass: the sum is returned with = unread,
    // and the caller trips over it. The range depends on the numbering of NodeKind.
    return (kind >= NODE_THIS && kind <= NODE_NEW) || kind == NODE_REGEX || kind == NODE_ARRAY ||
           kind == NODE_UNDEFINED;
}

SyntaxNode* parse_assignment_expression(CompileContext* ctx) {
    compile_check_stack(ctx);
    SyntaxNode* target = parse_conditional(ctx);
    if (!target || !may_precede_assignment(target->kind) || !is_assignment_operator(parse_peek_kind(ctx)))
        return target;
    Token op = parse_next_token(ctx);
    require_reference(ctx, target);
    // Recursing here makes assignment right-associative: c = d = e assigns d = e to c.
    SyntaxNode* value = parse_assignment_expression(ctx);
    // A null value means the function keyword is still unread. parse_function appends the
    // definition to the function list, so the assigned value is just a NAME node holding its
    // compiled name. With a compound operator such as += this is an invalid expression.
    if (!value && op.kind == '=' && parse_peek_kind(ctx) == KW_FUNCTION) {
        // A function can be written as an expression only here.
        SyntaxNode* function = parse_function(ctx);
        value = node_new(ctx, NODE_NAME);
        value->name = function->name;
    }
    if (!value) invalid_expression(ctx);
    SyntaxNode* node = node_new(ctx, NODE_ASSIGN);
    node->op = op.kind;
    node->a = target;
    node->b = value;
    return node;
}

// a, b, c becomes (a, b), c. Null means that no expression starts here; after a comma an
// expression is required.
SyntaxNode* parse_comma_expression(CompileContext* ctx) {
    SyntaxNode* left = parse_assignment_expression(ctx);
    if (!left) return nullptr;
    while (parse_accept(ctx, ',')) {
        SyntaxNode* right = parse_assignment_expression(ctx);
        if (!right) invalid_expression(ctx);
        SyntaxNode* node = node_new(ctx, NODE_COMMA);
        node->a = left;
        node->b = right;
        left = node;
    }
    return left;
}
