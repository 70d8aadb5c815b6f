#pragma once
// `pellino rpc [--login ID PIN | --guest] NAME [JSON]`: one server call from the command line,
// through the same login path and call controller the screens use.

namespace pellino::main {

// argv[0] is "rpc". Exit status: 0 when the reply's Status is true, 1 when false, 2 when no
// connection (or no usable configuration, login or reply) could be had.
int RunRpcCommand(int argc, char** argv);

}  // namespace pellino::main
