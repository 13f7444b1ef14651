#pragma once

/// The `ambrel` program's entry, after the plugins it offers are registered.
int ambrelMain(int argc, char** argv);
