// The user accounts on the Settings page: the list with each user's actions,
// the editor of the chosen user, and the form that creates a user.
import { coreTexts } from "../../ground/coreTexts";
import type { NewUserForm } from "../../ground/constants";
import type { UserAccount } from "../../ground/types";
import { DataTable, ErrorLine, Field, SelectField, SuccessLine } from "../../kit";
import type { EditingUser } from "../../state";
import { blank, errorIds, optionsOf, required, roleKeys, shown, submitted, tiedTo, type Labels } from "./viewParts";

export interface UsersPanelProps {
  labels: Labels;
  users: readonly UserAccount[];
  newUser: NewUserForm;
  editingUserId: number | null;
  editingUser: EditingUser;
  userManagementError: string;
  userManagementSuccess: string;
  onNewUserChange: (newUser: NewUserForm) => void;
  onEditingUserChange: (editingUser: EditingUser) => void;
  onLoadUsers: () => void;
  onCreateUser: () => void;
  onDeactivateUser: (user: UserAccount) => void;
  onReactivateUser: (user: UserAccount) => void;
  onStartEditingUser: (user: UserAccount) => void;
  onCancelEditingUser: () => void;
  onUpdateUser: () => void;
}

// The user administration's checks are English in both languages (handlers), so are the texts matched here.
function userFaults(error: string, newUser: NewUserForm, editingUser: EditingUser): ReadonlySet<string> {
  if (error === coreTexts.userNamesRequired) {
    return new Set([blank(newUser.fullName) ? "fullName" : "", blank(newUser.username) ? "username" : ""]);
  }
  if (error === coreTexts.userPasswordTooShort) return new Set(["password"]);
  if (error === coreTexts.usernameTaken) return new Set(["username"]);
  if (error === coreTexts.fullNameRequired && blank(editingUser.fullName)) return new Set(["editingFullName"]);
  return new Set();
}

export function UsersPanel(props: UsersPanelProps) {
  const { labels, users, newUser, editingUser } = props;
  const setNewUser = (field: keyof NewUserForm) => (value: string) => props.onNewUserChange({ ...newUser, [field]: value });
  const roleOptions = optionsOf(roleKeys, labels);
  const userFault = userFaults(props.userManagementError, newUser, editingUser);
  const userTie = (field: string) => tiedTo(userFault, field, errorIds.user);
  return (
    <section className="panel form-panel users-panel">
      <div className="panel-header">
        <div>
          <p className="eyebrow">{labels.users}</p>
          <h2>{labels.userAccounts}</h2>
        </div>
        <button type="button" onClick={props.onLoadUsers}>
          {labels.refresh}
        </button>
      </div>
      <p className="muted-note">{labels.usersHelp}</p>
      <DataTable
        columns={[
          { header: labels.name, cell: (user: UserAccount) => user.fullName },
          { header: labels.username, cell: (user: UserAccount) => user.username },
          { header: labels.role, cell: (user: UserAccount) => shown(roleKeys, user.role, labels) },
          { header: labels.status, cell: (user: UserAccount) => (user.isActive ? labels.active : labels.inactive) },
          {
            header: labels.actions,
            cell: (user: UserAccount) => (
              <div className="row-actions">
                <button
                  type="button"
                  className="compact-button"
                  disabled={!user.isActive}
                  onClick={() => props.onStartEditingUser(user)}
                >
                  {labels.edit}
                </button>
                {user.isActive ? (
                  <button type="button" className="danger compact-button" onClick={() => props.onDeactivateUser(user)}>
                    {labels.deactivate}
                  </button>
                ) : (
                  <button type="button" className="compact-button" onClick={() => props.onReactivateUser(user)}>
                    {labels.reactivate}
                  </button>
                )}
              </div>
            ),
          },
        ]}
        rows={users}
        rowKey={(user) => user.id}
        emptyMessage={labels.clickRefresh}
      />
      {props.editingUserId !== null && (
        <form className="stacked-form inline-editor" onSubmit={submitted(props.onUpdateUser)} noValidate>
          <p className="eyebrow">{labels.editSelectedUser}</p>
          <Field
            label={required(labels.fullName)}
            name="editingFullName"
            errorId={userTie("editingFullName")}
            value={editingUser.fullName}
            onChange={(fullName) => props.onEditingUserChange({ ...editingUser, fullName })}
            required
          />
          <SelectField
            label={labels.role}
            name="editingRole"
            value={editingUser.role}
            onChange={(role) => props.onEditingUserChange({ ...editingUser, role })}
            options={roleOptions}
          />
          <div className="button-row">
            <button type="submit" className="primary">
              {labels.saveUser}
            </button>
            <button type="button" onClick={props.onCancelEditingUser}>
              {labels.cancel}
            </button>
          </div>
        </form>
      )}
      <form className="stacked-form new-user-form" onSubmit={submitted(props.onCreateUser)} noValidate>
        <Field label={required(labels.fullName)} name="newUserFullName" value={newUser.fullName} onChange={setNewUser("fullName")} errorId={userTie("fullName")} required />
        <Field
          label={required(labels.username)}
          name="newUserUsername"
          errorId={userTie("username")}
          value={newUser.username}
          onChange={setNewUser("username")}
          autoComplete="off"
          required
        />
        <Field
          label={required(labels.password)}
          name="newUserPassword"
          errorId={userTie("password")}
          type="password"
          value={newUser.password}
          onChange={setNewUser("password")}
          autoComplete="new-password"
          required
        />
        <SelectField label={labels.role} name="newUserRole" value={newUser.role} onChange={setNewUser("role")} options={roleOptions} />
        <ErrorLine text={props.userManagementError} id={errorIds.user} />
        <SuccessLine text={props.userManagementSuccess} />
        <button type="submit" className="primary full-width">
          {labels.createUser}
        </button>
      </form>
    </section>
  );
}
