// A command map with one fault of each kind the check refuses (ctest:
// frontend_command_map_refuses_a_wrong_map); the commands it gets right
// show that a fault is reported only where it is.
export interface Commands {
  // A misspelt field of the input record: the real one is left out (refused),
  // the misspelt one only noted.
  login: { args: { input: { username: string; pasword: string } }; answer: unknown };
  // A key the core requires, marked optional.
  logout: { args: { sessionToken?: string }; answer: null };
  // A misspelt key, so the real one is left out.
  create_donor: { args: { input: DonorInput; session: string }; answer: unknown };
  // No such command.
  delete_everything: { args: Record<string, never>; answer: null };
  // Right, with the optional keys left out.
  save_text_file: { args: { path: string; contents: string; sessionToken: string }; answer: null };
  is_configured: { args: Record<string, never>; answer: boolean };
}

interface DonorInput {
  name: string;
  email: string;
  phone: string;
  preferredLanguage: string;
}
