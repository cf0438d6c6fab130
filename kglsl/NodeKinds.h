// The concrete node classes of the syntax tree, in the slot order of the
// visitors' operations. X(Name) stands for the class GLSLName and its visit
// operation visitName; a list macro keeps the node classes, their accept
// operations and every visitor that handles all of them in step.
#pragma once

// clang-format off
#define KGLSL_FOR_EACH_NODE_KIND(X)                                        \
    X(CompoundStatement)      /*  1 */ X(RawCodeStatement)        /*  2 */ \
    X(WhileStatement)         /*  3 */ X(SwitchStatement)         /*  4 */ \
    X(SelectionStatement)     /*  5 */ X(JumpStatement)           /*  6 */ \
    X(ForStatement)           /*  7 */ X(ExpressionStatement)     /*  8 */ \
    X(DoWhileStatement)       /*  9 */ X(DeclarationStatement)    /* 10 */ \
    X(CaseLabel)              /* 11 */ X(StatementList)           /* 12 */ \
    X(FunctionCall)           /* 13 */ X(ExpressionList)          /* 14 */ \
    X(ConditionalExpression)  /* 15 */ X(AssignmentExpression)    /* 16 */ \
    X(BinaryExpression)       /* 17 */ X(UnaryExpression)         /* 18 */ \
    X(PostfixExpression)      /* 19 */ X(PrimaryExpression)       /* 20 */ \
    X(StructSpecifier)        /* 21 */ X(TypeSpecifier)           /* 22 */ \
    X(TypeQualifier)          /* 23 */ X(StorageQualifier)        /* 24 */ \
    X(PrecisionQualifier)     /* 25 */ X(ParameterQualifier)      /* 26 */ \
    X(LayoutQualifier)        /* 27 */ X(InterpolationQualifier)  /* 28 */ \
    X(FunctionPrototype)      /* 29 */ X(Parameter)               /* 30 */ \
    X(Variable)               /* 31 */ X(Condition)               /* 32 */ \
    X(FunctionDeclaration)    /* 33 */ X(FieldDeclaration)        /* 34 */ \
    X(StructDeclarationList)  /* 35 */ X(DeclarationList)         /* 36 */ \
    X(FunctionDefinition)     /* 37 */ X(Translation)             /* 38 */
// clang-format on

// The declaration of a visitor's own operation for one node class, for a
// visitor that handles every class: KGLSL_FOR_EACH_NODE_KIND(KGLSL_VISIT_OVERRIDE).
#define KGLSL_VISIT_OVERRIDE(Name) void visit##Name(GLSL##Name* node) override;
