// Statements, function definitions and the program; the one-token
// look-ahead and automatic semicolons.
#include "engine/compiler/parser.h"

#include <cstdio>
#include <cstring>

#include "engine/compiler/lexer.h"

// ---- tokens ----

Token parse_next_token(CompileContext* ctx) {
    Token token;
    if (ctx->has_peek) {
        token = ctx->peek;
        ctx->has_peek = false;
    } else {
        token = lex_next_token(ctx);
    }
    // The line moves only when a token is consumed, never on a peek. ctx->line is therefore the
    // line of the last consumed token, which the semicolon rules compare with the line of the
    // peeked one.
    ctx->line = token.line;
    ctx->tokens_consumed++;
    // The count only grows. parse_function compares it before and after a function to learn
    // whether the name occurred in between.
    if (token.kind == TOK_NAME && strcmp(token.name, "arguments") == 0) ctx->arguments_names++;
    return token;
}

// The reference points into ctx->peek. It stays readable after the token is consumed, but the next
// peek that has to call the lexer overwrites it.
const Token& parse_peek_token(CompileContext* ctx) {
    if (!ctx->has_peek) {
        ctx->peek = lex_next_token(ctx);
        ctx->has_peek = true;
    }
    return ctx->peek;
}

int parse_peek_kind(CompileContext* ctx) { return parse_peek_token(ctx).kind; }

// Consumes the token only on a match, so callers can try one kind after another without losing
// anything.
bool parse_accept(CompileContext* ctx, int kind) {
    if (parse_peek_kind(ctx) != kind) return false;
    parse_next_token(ctx);
    return true;
}

// The node gets the line of the last consumed token, so the moment of the call decides which line
// it carries.
SyntaxNode* node_new(CompileContext* ctx, int kind) {
    SyntaxNode* node = arena_new<SyntaxNode>(&ctx->arena);
    node->kind = kind;
    node->line = ctx->line;
    return node;
}

// A semicolon may be left out before a closing brace, at the end of input, or when the next token
// is on a later line. Thus "{ a = 1 }" passes, while "a = 1 b = 2" on one line is an error.
void parse_semicolon(CompileContext* ctx) {
    if (parse_accept(ctx, ';')) return;
    const Token& next = parse_peek_token(ctx);
    if (next.kind != '}' && next.kind != TOK_EOF && next.line == ctx->line) compile_error(ctx, ctx->line, "missing ;");
    if (ctx->flags & COMPILE_WARN_MISSING_SEMICOLON) compile_warning(ctx, ctx->line, "missing ;");
    ctx->auto_semicolons++;
}

// Turns the null that parse_statement gives when no statement starts here into a syntax error, so
// callers can store the result unchecked.
static SyntaxNode* require_statement(CompileContext* ctx, const char* message) {
    SyntaxNode* statement = parse_statement(ctx);
    if (!statement) syntax_error(ctx, message);
    return statement;
}

static void expect(CompileContext* ctx, int kind, const char* message) {
    if (!parse_accept(ctx, kind)) syntax_error(ctx, message);
}

// `(` expression `)` of if, while, do, switch and with.
static SyntaxNode* parenthesized(CompileContext* ctx, const char* missing_open, const char* invalid,
                                 const char* missing_close) {
    expect(ctx, '(', missing_open);
    SyntaxNode* expression = parse_comma_expression(ctx);
    if (!expression) syntax_error(ctx, invalid);
    expect(ctx, ')', missing_close);
    return expression;
}

// Statements up to a closing brace (not consumed); null for none.
static SyntaxNode* parse_statement_list(CompileContext* ctx) {
    SyntaxNode *first = nullptr, *last = nullptr;
    while (parse_peek_kind(ctx) != '}' && parse_peek_kind(ctx) != TOK_EOF) {
        SyntaxNode* statement = parse_statement(ctx);
        // The token that starts no statement is left for the caller to judge. A switch clause
        // depends on this: case and default end its list here.
        if (!statement) break;
        if (last)
            last->next = statement;
        else
            first = statement;
        last = statement;
    }
    return first;
}

// After `{`: the statements and `}`. A lone EMPTY for {}.
static SyntaxNode* parse_block_content(CompileContext* ctx) {
    SyntaxNode* first = parse_statement_list(ctx);
    // The list also stops at the end of input and at a token that starts no statement, so both end
    // up as this error.
    expect(ctx, '}', "missing } after block");
    return first ? first : node_new(ctx, NODE_EMPTY);
}

// ---- var ----

// Declarations after `var`, in source order.
static SyntaxNode* parse_var_declarations(CompileContext* ctx, int* count) {
    SyntaxNode *first = nullptr, *last = nullptr;
    *count = 0;
    do {
        const Token& next = parse_peek_token(ctx);
        if (next.kind != TOK_NAME) {
            // "var ;" gets the first message; "var a, ;" has counted one name already and gets the
            // second, at the line of the offending token.
            if (*count == 0) syntax_error(ctx, "missing variable name");
            syntax_error_at(ctx, next.line, "illegal identifier");
        }
        Token name = parse_next_token(ctx);
        SyntaxNode* declaration = node_new(ctx, NODE_VAR_DECL);
        declaration->name = name.name;
        if (parse_accept(ctx, '=')) {
            // An assignment expression rather than a comma expression: in "var a = 1, b" the comma
            // has to remain for the loop below to find b.
            declaration->a = parse_assignment_expression(ctx);
            if (!declaration->a) syntax_error(ctx, "invalid variable initialization");
        }
        if (last)
            last->next = declaration;
        else
            first = declaration;
        last = declaration;
        (*count)++;
    } while (parse_accept(ctx, ','));
    return first;
}

static SyntaxNode* parse_var(CompileContext* ctx) {
    // Consumed before node_new so that the node carries the keyword's line; parse_if, parse_while
    // and other keyword statements below keep the same order.
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_VAR);
    node->a = parse_var_declarations(ctx, &node->count);
    // The semicolon belongs here and not in parse_var_declarations, because a for header shares
    // those declarations and may continue with "in".
    parse_semicolon(ctx);
    return node;
}

// ---- control statements ----

static SyntaxNode* parse_if(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_IF);
    node->a =
        parenthesized(ctx, "missing ( before condition", "invalid condition expression", "missing ) after condition");
    node->b = require_statement(ctx, "invalid statement");
    // The check comes straight after the body, so an else goes to the nearest if: in "if (a) if
    // (b) x; else y;" it belongs to b.
    if (parse_accept(ctx, KW_ELSE)) node->c = require_statement(ctx, "invalid statement");
    return node;
}

static SyntaxNode* parse_do(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_DO);
    node->b = require_statement(ctx, "invalid statement");
    expect(ctx, KW_WHILE, "missing while after do-loop body");
    // The condition goes to a and the body to b, as in parse_while, although they are read in the
    // opposite order.
    node->a =
        parenthesized(ctx, "missing ( before condition", "invalid condition expression", "missing ) after condition");
    parse_semicolon(ctx);
    return node;
}

static SyntaxNode* parse_while(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_WHILE);
    node->a =
        parenthesized(ctx, "missing ( before condition", "invalid condition expression", "missing ) after condition");
    node->b = require_statement(ctx, "invalid statement");
    return node;
}

// Null means that the part was left out, as both are in "for (;;)"; an expression that fails to
// parse is an error instead. The terminator stays unconsumed for the caller.
static SyntaxNode* optional_expression(CompileContext* ctx, int terminator, const char* message) {
    if (parse_peek_kind(ctx) == terminator) return nullptr;
    SyntaxNode* expression = parse_comma_expression(ctx);
    if (!expression) syntax_error(ctx, message);
    return expression;
}

static SyntaxNode* parse_for(CompileContext* ctx) {
    parse_next_token(ctx);
    int for_line = ctx->line;
    expect(ctx, '(', "missing ( after for");
    SyntaxNode *declarations = nullptr, *initial = nullptr;
    int count = 0;
    if (parse_accept(ctx, KW_VAR)) {
        declarations = parse_var_declarations(ctx, &count);
    } else if (parse_peek_kind(ctx) != ';') {
        initial = parse_comma_expression(ctx);
        if (!initial) syntax_error(ctx, "invalid for-loop initializer or for-in expression");
    }
    SyntaxNode* node;
    if (parse_accept(ctx, ';')) {
        node = node_new(ctx, NODE_FOR);
        node->a = declarations;
        node->b = initial;
        node->count = count;
        node->c = optional_expression(ctx, ';', "invalid for-loop condition expression");
        expect(ctx, ';', "missing ; after for-loop condition");
        node->d = optional_expression(ctx, ')', "invalid for-loop control expression");
    } else if (parse_accept(ctx, KW_IN)) {
        // "for (var a, b in o)" has a count of 2 and is refused, at the line of the for keyword.
        if (declarations && count != 1) syntax_error_at(ctx, for_line, "more than one variable declaration");
        // initial cannot be null here: without var, a missing initializer either left a ';' for
        // the branch above or was already an error. Only a plain name may be the loop variable,
        // not a member or an element.
        if (!declarations && initial->kind != NODE_NAME) syntax_error(ctx, "illegal identifier");
        node = node_new(ctx, NODE_FOR_IN);
        node->a = declarations;
        node->b = initial;
        node->c = parse_comma_expression(ctx);
        if (!node->c) syntax_error(ctx, "invalid expression");
    } else {
        // This call must not return, since node has no value on this path.
        syntax_error(ctx, "missing ; after for-loop initializer");
    }
    expect(ctx, ')', "missing ) after for-loop control");
    SyntaxNode* body = require_statement(ctx, "invalid statement");
    // A plain for keeps its control expression in d, so its body goes to e. A for-in has the
    // expression after "in" in c, which leaves d for the body.
    if (node->kind == NODE_FOR)
        node->e = body;
    else
        node->d = body;
    return node;
}

static SyntaxNode* parse_jump(CompileContext* ctx, int kind) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, kind);
    const Token& next = parse_peek_token(ctx);
    // A label counts only on the same line. After "break" and a line break, a name starts the next
    // statement, and parse_semicolon accepts the missing semicolon.
    if (next.kind == TOK_NAME && next.line == ctx->line) node->name = parse_next_token(ctx).name;
    parse_semicolon(ctx);
    return node;
}

static SyntaxNode* parse_return(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_RETURN);
    const Token& next = parse_peek_token(ctx);
    if (next.kind == ';') {
        parse_next_token(ctx);
    } else if (next.line == ctx->line) {
        node->a = parse_comma_expression(ctx);
        if (!node->a) syntax_error(ctx, "invalid return");
        parse_semicolon(ctx);
    } else {
        if (ctx->flags & COMPILE_WARN_MISSING_SEMICOLON) compile_warning(ctx, ctx->line, "missing ;");
        ctx->auto_semicolons++;
    }
    return node;
}

static SyntaxNode* parse_switch(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_SWITCH);
    node->a = parenthesized(ctx, "missing ( before switch expression", "invalid switch expression",
                            "missing ) after switch expression");
    expect(ctx, '{', "missing { before switch body");
    SyntaxNode* last = nullptr;
    int defaults = 0;
    for (;;) {
        int next = parse_peek_kind(ctx);
        if (next == '}') break;
        if (next != KW_CASE && next != KW_DEFAULT) {
            if (next == TOK_EOF) syntax_error(ctx, "missing } after switch block");
            syntax_error(ctx, "invalid statement");
        }
        parse_next_token(ctx);
        // Clauses are chained through next in source order. The case expression is in a, which
        // default leaves unset, and the statements are in b.
        SyntaxNode* clause = node_new(ctx, NODE_EMPTY);
        if (next == KW_CASE) {
            // Read as an expression, not as a statement, so that the colon in "case x:" is left
            // for the check below and x is not taken for a label.
            clause->a = parse_comma_expression(ctx);
            if (!clause->a) syntax_error(ctx, "invalid case expression");
        } else {
            defaults++;
        }
        if (!parse_accept(ctx, ':')) syntax_error_at(ctx, parse_peek_token(ctx).line, "missing : after case label");
        // Null when the clause has no statements: in "case 1: case 2: x;" the first clause has an
        // empty b.
        clause->b = parse_statement_list(ctx);
        int after = parse_peek_kind(ctx);
        // The list may have stopped at a token that starts no statement; only another clause or
        // the closing brace may follow.
        if (after != '}' && after != KW_CASE && after != KW_DEFAULT) {
            if (after == TOK_EOF) syntax_error(ctx, "missing } after switch block");
            syntax_error(ctx, "invalid statement");
        }
        // The last consumed token ends the clause, so line2 is the line where the clause ends.
        clause->line2 = ctx->line;
        if (last)
            last->next = clause;
        else
            node->b = clause;
        last = clause;
    }
    parse_next_token(ctx); // }
    node->line2 = ctx->line;
    // Checked only after the closing brace, so the error carries the line of that brace and not of
    // the second default.
    if (defaults > 1) compile_error(ctx, ctx->line, "more than one switch default");
    return node;
}

static SyntaxNode* parse_with(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_WITH);
    node->a = parenthesized(ctx, "missing ( before with-statement object", "invalid with-statement object",
                            "missing ) after with-statement object");
    node->b = require_statement(ctx, "invalid with block");
    return node;
}

static SyntaxNode* parse_catch_clause(CompileContext* ctx) {
    SyntaxNode* clause = node_new(ctx, NODE_EMPTY);
    expect(ctx, '(', "missing ( before catch");
    Token name = parse_next_token(ctx);
    if (name.kind != TOK_NAME) syntax_error(ctx, "missing identifier in catch");
    clause->name = name.name;
    // A clause may carry a condition, as in "catch (e if e > 3)"; it is kept in a.
    if (parse_accept(ctx, KW_IF)) {
        clause->a = parse_comma_expression(ctx);
        if (!clause->a) syntax_error(ctx, "invalid statement");
    }
    expect(ctx, ')', "missing ) after catch");
    clause->b = require_statement(ctx, "invalid statement");
    return clause;
}

static SyntaxNode* parse_try(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_TRY);
    // Any statement will do as the body, braces or not; the same goes for catch and finally.
    node->a = require_statement(ctx, "invalid statement");
    node->line2 = ctx->line;
    SyntaxNode* last = nullptr;
    while (parse_accept(ctx, KW_CATCH)) {
        SyntaxNode* clause = parse_catch_clause(ctx);
        if (last)
            last->next = clause;
        else
            node->b = clause;
        last = clause;
    }
    // The line where the last catch clause ends, or where the try body ends if there is none.
    node->line3 = ctx->line;
    // Only the first clause gets line2, and it holds the end of the whole catch chain, unlike in a
    // switch, where each clause has its own.
    if (node->b) node->b->line2 = ctx->line;
    if (parse_accept(ctx, KW_FINALLY)) node->c = require_statement(ctx, "invalid statement");
    if (!node->b && !node->c) syntax_error_at(ctx, parse_peek_token(ctx).line, "missing catch or finally after try");
    return node;
}

static SyntaxNode* parse_throw(CompileContext* ctx) {
    parse_next_token(ctx);
    SyntaxNode* node = node_new(ctx, NODE_THROW);
    // There is no line check as in parse_return: the value may begin on a later line.
    node->a = parse_comma_expression(ctx);
    if (!node->a) syntax_error(ctx, "invalid throw");
    parse_semicolon(ctx);
    return node;
}

// An expression statement, or a label when a name is followed by `:` on its
// own line.
static SyntaxNode* parse_expression_statement(CompileContext* ctx) {
    SyntaxNode* expression = parse_comma_expression(ctx);
    if (!expression) return nullptr;
    // Only a bare name can become a label, which is known once the whole expression has been read
    // and the colon is the next token.
    if (expression->kind == NODE_NAME && parse_peek_kind(ctx) == ':' &&
        parse_peek_token(ctx).line == expression->line) {
        parse_next_token(ctx);
        SyntaxNode* label = node_new(ctx, NODE_LABEL);
        label->line = expression->line;
        label->name = expression->name;
        // The labelled statement may itself be labelled, so "a: b: x;" gives a label node inside a
        // label node.
        label->a = require_statement(ctx, "invalid label");
        return label;
    }
    parse_semicolon(ctx);
    SyntaxNode* statement = node_new(ctx, NODE_EXPRESSION_STATEMENT);
    // By now ctx->line is at the end of the statement, which may be lines below; the expression's
    // own line is used instead.
    statement->line = expression->line;
    statement->a = expression;
    return statement;
}

// ---- functions ----

static const char* anonymous_name(CompileContext* ctx) {
    char name[32];
    // One counter serves the whole program, so generated names do not repeat: @F_0, @F_1 and so
    // on. The text is copied into the arena because the buffer ends with this call.
    snprintf(name, sizeof name, "@F_%d", ctx->anonymous_functions++);
    return arena_strdup(&ctx->arena, name);
}

static SyntaxNode* parse_parameters(CompileContext* ctx, int* count) {
    expect(ctx, '(', "missing ( before formal parameters");
    SyntaxNode *first = nullptr, *last = nullptr;
    *count = 0;
    if (parse_accept(ctx, ')')) return nullptr;
    for (;;) {
        Token name = parse_next_token(ctx);
        // A trailing comma ends here too: after "(a," the closing parenthesis is not a name.
        if (name.kind != TOK_NAME) syntax_error(ctx, "illegal identifier");
        SyntaxNode* parameter = node_new(ctx, NODE_NAME);
        parameter->name = name.name;
        if (last)
            last->next = parameter;
        else
            first = parameter;
        last = parameter;
        (*count)++;
        if (parse_accept(ctx, ',')) continue;
        expect(ctx, ')', "missing ) after formal parameters");
        return first;
    }
}

SyntaxNode* parse_function(CompileContext* ctx) {
    parse_next_token(ctx); // function
    SyntaxNode* node = node_new(ctx, NODE_FUNCTION);
    // Taken before the name and the parameters, so "arguments" counts there as well as in the
    // body.
    int arguments_before = ctx->arguments_names;
    if (parse_peek_kind(ctx) == TOK_NAME) {
        // name is the function's own name and name2 the one written in the source. A top-level f
        // has f for both; a g inside it gets, say, @F_0 and g.
        node->name2 = parse_next_token(ctx).name;
        // A named function inside another gets a name of its own as well.
        node->name = ctx->function_depth > 0 ? anonymous_name(ctx) : node->name2;
    } else {
        node->name = node->name2 = anonymous_name(ctx);
    }
    // Tested before the push, so the last index written is MAX_FUNCTION_NESTING - 1.
    if (ctx->function_depth == MAX_FUNCTION_NESTING) syntax_error(ctx, "program nested too deeply");
    ctx->function_names[ctx->function_depth++] = node->name;

    node->a = parse_parameters(ctx, &node->count);
    if (!parse_accept(ctx, '{')) syntax_error(ctx, "invalid function body");
    node->line2 = ctx->line;
    node->b = parse_block_content(ctx);
    // A mention in a nested function also marks the functions around it: if the count goes from 2
    // to 3 in the inner body, both see it grow.
    node->flag = ctx->arguments_names > arguments_before;

    ctx->function_depth--;
    // Appended only after the body is parsed, so nested functions come before the one that
    // contains them.
    if (ctx->functions_tail)
        ctx->functions_tail->next = node;
    else
        ctx->functions = node;
    ctx->functions_tail = node;
    return node;
}

static SyntaxNode* parse_function_statement(CompileContext* ctx) {
    SyntaxNode* function = parse_function(ctx);
    if (ctx->function_depth == 0) return node_new(ctx, NODE_EMPTY);
    SyntaxNode* nested = node_new(ctx, NODE_NESTED_FUNCTION);
    // parse_function has popped its own entry, so the top of the stack is the enclosing function.
    nested->name = ctx->function_names[ctx->function_depth - 1];
    nested->name2 = function->name;
    nested->name3 = function->name2;
    return nested;
}

// ---- statements ----

SyntaxNode* parse_statement(CompileContext* ctx) {
    // Nested statements recurse through here, so the stack is checked before each goes deeper.
    compile_check_stack(ctx);
    switch (parse_peek_kind(ctx)) {
    case '{': {
        parse_next_token(ctx);
        SyntaxNode* block = node_new(ctx, NODE_BLOCK);
        block->a = parse_block_content(ctx);
        return block;
    }
    case KW_FUNCTION: return parse_function_statement(ctx);
    case KW_VAR: return parse_var(ctx);
    case KW_IF: return parse_if(ctx);
    case KW_DO: return parse_do(ctx);
    case KW_WHILE: return parse_while(ctx);
    case KW_FOR: return parse_for(ctx);
    case KW_STRUCT: return parse_struct_declaration(ctx);
    case KW_DLLIMPORT: return parse_dllimport(ctx);
    case ';': parse_next_token(ctx); return node_new(ctx, NODE_EMPTY);
    case KW_CONTINUE: return parse_jump(ctx, NODE_CONTINUE);
    case KW_BREAK: return parse_jump(ctx, NODE_BREAK);
    case KW_RETURN: return parse_return(ctx);
    case KW_SWITCH: return parse_switch(ctx);
    case KW_WITH: return parse_with(ctx);
    case KW_TRY: return parse_try(ctx);
    case KW_THROW: return parse_throw(ctx);
    // Tokens with no case of their own arrive here, among them a stray ')' or case, for which the
    // result is null.
    default: return parse_expression_statement(ctx);
    }
}

// ---- the program ----

void parser_init(CompileContext* ctx) {
    // Drops a token left from earlier input. This has to run before the first peek, which would
    // otherwise return that token.
    ctx->has_peek = false;
    ctx->line = 0;
    ctx->tokens_consumed = ctx->anonymous_functions = ctx->arguments_names = ctx->auto_semicolons = 0;
    ctx->functions = ctx->functions_tail = nullptr;
    ctx->statements = ctx->statements_tail = nullptr;
    ctx->function_depth = 0;
    memset(ctx->struct_names, 0, sizeof ctx->struct_names);
}

static void parse_source_element(CompileContext* ctx) {
    if (parse_peek_kind(ctx) == KW_FUNCTION) {
        parse_function(ctx); // goes to the function list
        return;
    }
    SyntaxNode* statement = parse_statement(ctx);
    // A stray '}' at the top level ends up here, since no enclosing block is there to take it.
    if (!statement) syntax_error(ctx, "invalid statement");
    // Marks a var that stands directly at program level; one inside a block or a for header keeps
    // the flag unset.
    if (statement->kind == NODE_VAR) statement->flag = 1;
    if (ctx->statements_tail)
        ctx->statements_tail->next = statement;
    else
        ctx->statements = statement;
    ctx->statements_tail = statement;
}

// Needs parser_init first. Each round consumes at least one token or raises an error, so the loop
// ends; empty input leaves both lists null.
void parse_program(CompileContext* ctx) {
    while (parse_peek_kind(ctx) != TOK_EOF) parse_source_element(ctx);
}
