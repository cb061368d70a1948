#pragma once

// The menu's commands, by key: E evaluates, I shows the title again, B the information
// screen, Q or Ctrl-C says goodbye and ends. Any other key does nothing.
void run_command(int key);

// Letters a to z count as A to Z; every other code stays as it is.
int fold_key(int key);

// Paints the menu with its prompt, as after start-up.
void show_menu();

// The title ("I") or the information screen ("B") until a key is pressed, then the menu.
void show_information(int key);

// The farewell, then the end of the program.
[[noreturn]] void quit_program();
